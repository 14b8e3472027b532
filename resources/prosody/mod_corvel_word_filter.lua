-- Refuses a message whose text holds one of the words listed in the option corvel_forbidden_words:
-- the sender gets the message back as a policy-violation error and nobody else sees it.
--
-- The local service can also make an account's next message fail: it writes the code into a file
-- named after the account in the folder of the option corvel_refusals_folder, and the next message
-- with a body from that account is refused with it (1015, a forbidden word, as a policy violation;
-- any other code as not-acceptable carrying <refused xmlns="urn:corvel:message" code="..."/>).

local st = require "util.stanza";

local words = module:get_option_array("corvel_forbidden_words", {});
local refusals = module:get_option_string("corvel_refusals_folder");
local forbidden_words_code = 1015;

local function holds_forbidden_word(text)
	local lowered = text:lower();
	for _, word in ipairs(words) do
		if word ~= "" and lowered:find(word:lower(), 1, true) then
			return true;
		end
	end
	return false;
end

-- The code waiting for the account's next message, taken away as it is read; nil when none waits.
local function take_refusal(username)
	if not refusals or not username or username:find("[/\\]") or username:sub(1, 1) == "." then
		return nil;
	end
	local path = refusals .. "/" .. username;
	local file = io.open(path, "r");
	if not file then
		return nil;
	end
	local code = tonumber(file:read("l") or "");
	file:close();
	os.remove(path);
	return code;
end

local function refuse(event, code)
	local stanza = event.stanza;
	if code == forbidden_words_code then
		event.origin.send(st.error_reply(stanza, "modify", "policy-violation", "The message holds a forbidden word"));
		return true;
	end
	local reply = st.error_reply(stanza, "modify", "not-acceptable", "The service refused the message");
	reply:get_child("error"):tag("refused", { xmlns = "urn:corvel:message", code = tostring(code) }):up();
	event.origin.send(reply);
	return true;
end

local function check(event)
	local stanza = event.stanza;
	if stanza.attr.type == "error" then
		return;
	end
	local body = stanza:get_child_text("body");
	if not body then
		return;
	end
	local code = take_refusal(event.origin.username);
	if code then
		return refuse(event, code);
	end
	if holds_forbidden_word(body) then
		return refuse(event, forbidden_words_code);
	end
end

module:hook("pre-message/bare", check, 1000);
module:hook("pre-message/full", check, 1000);
module:hook("pre-message/host", check, 1000);
