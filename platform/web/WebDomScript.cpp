#include "platform/web/WebDomScript.h"

// The native object offers: title(), setTitle(text), byId(id), byTag(tag, within), byName(name),
// tag(i), parent(i), attribute(i, name) (null when absent), setAttribute(i, name, value), value(i),
// setValue(i, value), text(i), setText(i, text), url(), resolve(reference) ("" when it is no URL),
// cookie(), setCookie(text), navigate(kind, url, method, body), history(delta), schedule(timer, ms), unschedule(timer),
// log(kind, text), alert(text), confirm(text). Element i is an index into the page's document; 0 is the document.
const char* const kWebDomScript = R"JS(
(function (native) {
    'use strict';
    const global = globalThis;
    const wrappers = new Map();
    let readyState = 'loading';

    function report(error) {
        native.log('error', String(error && error.stack ? error + '\n' + error.stack : error));
    }

    function elementAt(index) {
        if (index <= 0)
            return null;
        let element = wrappers.get(index);
        if (!element) {
            element = new HTMLElement(index);
            wrappers.set(index, element);
        }
        return element;
    }

    class Event {
        constructor(type, target) {
            this.type = type;
            this.target = target;
            this.currentTarget = target;
            this.defaultPrevented = false;
        }
        preventDefault() { this.defaultPrevented = true; }
        stopPropagation() {}
    }

    class Listeners {
        constructor() { this.byType = {}; }
        add(type, listener) {
            if (typeof listener === 'function')
                (this.byType[type] = this.byType[type] || []).push(listener);
        }
        remove(type, listener) {
            const list = this.byType[type] || [];
            const at = list.indexOf(listener);
            if (at >= 0)
                list.splice(at, 1);
        }
        dispatch(target, event) {
            for (const listener of (this.byType[event.type] || []).slice()) {
                try {
                    listener.call(target, event);
                } catch (error) {
                    report(error);
                }
            }
        }
    }

    function text(value) { return value === undefined || value === null ? '' : String(value); }

    class HTMLElement {
        constructor(index) {
            Object.defineProperty(this, '_index', { value: index });
            Object.defineProperty(this, '_listeners', { value: new Listeners() });
            Object.defineProperty(this, '_style', { value: {} });
        }
        get tagName() { return native.tag(this._index).toUpperCase(); }
        get nodeName() { return this.tagName; }
        get id() { return text(native.attribute(this._index, 'id')); }
        set id(value) { native.setAttribute(this._index, 'id', text(value)); }
        get name() { return text(native.attribute(this._index, 'name')); }
        get type() { return text(native.attribute(this._index, 'type')).toLowerCase(); }
        get className() { return text(native.attribute(this._index, 'class')); }
        set className(value) { native.setAttribute(this._index, 'class', text(value)); }
        get style() { return this._style; }
        get value() { return native.value(this._index); }
        set value(value) { native.setValue(this._index, text(value)); }
        get innerText() { return native.text(this._index); }
        set innerText(value) { native.setText(this._index, text(value)); }
        get textContent() { return this.innerText; }
        set textContent(value) { this.innerText = value; }
        get innerHTML() { return this.innerText; }
        set innerHTML(value) { this.innerText = text(value).replace(/<[^>]*>/g, ''); }
        get href() { return this._address('href'); }
        set href(value) { native.setAttribute(this._index, 'href', text(value)); }
        get src() { return this._address('src'); }
        get action() { return this._address('action') || native.url(); }
        get method() { return text(native.attribute(this._index, 'method')).toLowerCase() || 'get'; }
        get parentNode() { return elementAt(native.parent(this._index)); }
        get parentElement() { return this.parentNode; }
        get form() {
            for (let at = native.parent(this._index); at > 0; at = native.parent(at)) {
                if (native.tag(at) === 'form')
                    return elementAt(at);
            }
            return null;
        }
        getAttribute(name) { return native.attribute(this._index, text(name).toLowerCase()); }
        hasAttribute(name) { return this.getAttribute(name) !== null; }
        setAttribute(name, value) {
            name = text(name).toLowerCase();
            native.setAttribute(this._index, name, text(value));
            if (name.startsWith('on'))
                delete this['_' + name];
        }
        getElementsByTagName(tag) { return native.byTag(text(tag).toLowerCase(), this._index).map(elementAt); }
        addEventListener(type, listener) { this._listeners.add(type, listener); }
        removeEventListener(type, listener) { this._listeners.remove(type, listener); }
        focus() {}
        blur() {}

        get onclick() { return this._handler('onclick'); }
        set onclick(handler) { this._setHandler('onclick', handler); }
        get onsubmit() { return this._handler('onsubmit'); }
        set onsubmit(handler) { this._setHandler('onsubmit', handler); }

        click() {
            const event = new Event('click', this);
            this._fire('onclick', event);
            if (!event.defaultPrevented)
                activate(this);
        }
        submit() { submitForm(this); }

        _address(attribute) {
            const raw = native.attribute(this._index, attribute);
            return raw === null ? '' : native.resolve(raw);
        }
        _handler(name) {
            const key = '_' + name;
            if (!Object.prototype.hasOwnProperty.call(this, key)) {
                const source = native.attribute(this._index, name);
                let handler = null;
                if (source !== null) {
                    try {
                        handler = new Function('event', source);
                    } catch (error) {
                        report(error);
                    }
                }
                Object.defineProperty(this, key, { value: handler, writable: true, configurable: true });
            }
            return this[key];
        }
        _setHandler(name, handler) {
            Object.defineProperty(this, '_' + name,
                { value: typeof handler === 'function' ? handler : null, writable: true, configurable: true });
        }
        // Runs the on-handler and the listeners of one event; a handler returning false prevents
        // the default action, as in browsers.
        _fire(name, event) {
            const handler = this._handler(name);
            if (handler) {
                try {
                    if (handler.call(this, event) === false)
                        event.preventDefault();
                } catch (error) {
                    report(error);
                }
            }
            this._listeners.dispatch(this, event);
        }
    }

    function runJavaScriptUrl(address) {
        try {
            (0, eval)(decodeURIComponent(address.slice('javascript:'.length)));
        } catch (error) {
            report(error);
        }
    }

    // The default action of a click.
    function activate(element) {
        const tag = native.tag(element._index);
        if (tag === 'a') {
            const raw = native.attribute(element._index, 'href');
            if (raw === null || raw === '' || raw.startsWith('#'))
                return;
            if (/^\s*javascript:/i.test(raw))
                return runJavaScriptUrl(raw.trim());
            const address = native.resolve(raw);
            if (address)
                native.navigate('link', address, 'GET', '');
            return;
        }
        const type = element.type;
        const submits = (tag === 'button' && (type === '' || type === 'submit')) ||
            (tag === 'input' && type === 'submit');
        const form = submits ? element.form : null;
        if (form) {
            const event = new Event('submit', form);
            form._fire('onsubmit', event);
            if (!event.defaultPrevented)
                submitForm(form);
        }
    }

    function submitForm(form) {
        const pairs = [];
        for (const field of form.getElementsByTagName('*')) {
            const tag = native.tag(field._index);
            if ((tag !== 'input' && tag !== 'textarea' && tag !== 'select') || !field.name)
                continue;
            if (['submit', 'button', 'reset'].includes(field.type))
                continue;
            if ((field.type === 'checkbox' || field.type === 'radio') && !field.hasAttribute('checked'))
                continue;
            pairs.push(encodeURIComponent(field.name) + '=' + encodeURIComponent(field.value));
        }
        const query = pairs.join('&');
        const action = form.action;
        if (form.method === 'post')
            native.navigate('form', action, 'POST', query);
        else
            native.navigate('form', action.replace(/[?#].*$/, '') + '?' + query, 'GET', '');
    }

    function go(kind, target) {
        const raw = text(target);
        // As in a browser, a "javascript:" address runs in the page instead of leaving it.
        if (/^\s*javascript:/i.test(raw))
            return runJavaScriptUrl(raw.trim());
        const address = native.resolve(raw);
        if (address)
            native.navigate(kind, address, 'GET', '');
    }

    function part(index) {
        const match = /^([a-z][a-z0-9+.-]*:)(?:\/\/([^/?#]*))?([^?#]*)(\?[^#]*)?(#.*)?$/i.exec(native.url());
        return match ? (match[index] || '') : '';
    }

    const location = {
        get href() { return native.url(); },
        set href(value) { go('assign', value); },
        assign(value) { go('assign', value); },
        replace(value) { go('replace', value); },
        reload() { native.navigate('reload', native.url(), 'GET', ''); },
        toString() { return native.url(); },
        get protocol() { return part(1); },
        get host() { return part(2); },
        get hostname() { return part(2).replace(/:\d*$/, ''); },
        get port() { const match = /:(\d*)$/.exec(part(2)); return match ? match[1] : ''; },
        get origin() { return part(1) + '//' + part(2); },
        get pathname() { return part(3) || '/'; },
        get search() { return part(4); },
        get hash() { return part(5); },
    };

    const documentListeners = new Listeners();
    const document = {
        get title() { return native.title(); },
        set title(value) { native.setTitle(text(value)); },
        get URL() { return native.url(); },
        get readyState() { return readyState; },
        get location() { return location; },
        set location(value) { go('assign', value); },
        get body() { return elementAt(native.byTag('body', 0)[0] || 0); },
        get documentElement() { return elementAt(native.byTag('html', 0)[0] || 0); },
        get cookie() { return native.cookie(); },
        set cookie(value) { native.setCookie(text(value)); },
        getElementById(id) { return elementAt(native.byId(text(id))); },
        getElementsByTagName(tag) { return native.byTag(text(tag).toLowerCase(), 0).map(elementAt); },
        getElementsByName(name) { return native.byName(text(name)).map(elementAt); },
        querySelector(selector) { return this.querySelectorAll(selector)[0] || null; },
        querySelectorAll(selector) {
            selector = text(selector).trim();
            if (selector.startsWith('#')) {
                const element = this.getElementById(selector.slice(1));
                return element ? [element] : [];
            }
            return this.getElementsByTagName(selector);
        },
        addEventListener(type, listener) { documentListeners.add(type, listener); },
        removeEventListener(type, listener) { documentListeners.remove(type, listener); },
    };

    const timers = new Map();
    let nextTimer = 1;
    function addTimer(callback, delay, args, repeats) {
        const id = nextTimer++;
        const run = typeof callback === 'function' ? callback : new Function(text(callback));
        const wait = Math.max(repeats ? 4 : 0, Number(delay) || 0);
        timers.set(id, { run, args, repeats, wait });
        native.schedule(id, wait);
        return id;
    }
    function clearTimer(id) {
        timers.delete(id);
        native.unschedule(Number(id) || 0);
    }

    function logger(kind) {
        return (...values) => native.log(kind, values.map(text).join(' '));
    }

    const windowListeners = new Listeners();
    Object.defineProperty(global, 'location', {
        get() { return location; },
        set(value) { go('assign', value); },
    });
    Object.assign(global, {
        window: global,
        self: global,
        document,
        history: {
            back() { native.history(-1); },
            forward() { native.history(1); },
            go(delta) { native.history(Number(delta) || 0); },
        },
        navigator: { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 8_0 like Mac OS X) AppleWebKit (Corvel)' },
        console: { log: logger('log'), info: logger('log'), debug: logger('log'), warn: logger('warn'),
                   error: logger('error') },
        alert(message) { native.alert(text(message)); },
        confirm(message) { return native.confirm(text(message)); },
        prompt() { return null; },
        setTimeout(callback, delay, ...args) { return addTimer(callback, delay, args, false); },
        setInterval(callback, delay, ...args) { return addTimer(callback, delay, args, true); },
        clearTimeout: clearTimer,
        clearInterval: clearTimer,
        addEventListener(type, listener) { windowListeners.add(type, listener); },
        removeEventListener(type, listener) { windowListeners.remove(type, listener); },
    });

    return {
        fire(id) {
            const timer = timers.get(id);
            if (!timer)
                return;
            if (timer.repeats)
                native.schedule(id, timer.wait);
            else
                timers.delete(id);
            try {
                timer.run.apply(global, timer.args);
            } catch (error) {
                report(error);
            }
        },
        load() {
            readyState = 'complete';
            documentListeners.dispatch(document, new Event('DOMContentLoaded', document));
            const event = new Event('load', global);
            if (typeof global.onload === 'function') {
                try {
                    global.onload(event);
                } catch (error) {
                    report(error);
                }
            }
            windowListeners.dispatch(global, event);
        },
        click(index) {
            const element = elementAt(index);
            if (element)
                element.click();
        },
    };
})
)JS";
