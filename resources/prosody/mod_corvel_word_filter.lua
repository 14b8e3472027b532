-- Refuses a message whose text holds one of the words listed in the option corvel_forbidden_words:
-- the sender gets the message back as a policy-violation error and nobody else sees it.

local st = require "util.stanza";

local words = module:get_option_array("corvel_forbidden_words", {});

local function holds_forbidden_word(text)
	local lowered = text:lower();
	for _, word in ipairs(words) do
		if word ~= "" and lowered:find(word:lower(), 1, true) then
			return true;
		end
	end
	return false;
end

local function check(event)
	local stanza = event.stanza;
	if stanza.attr.type == "error" then
		return;
	end
	local body = stanza:get_child_text("body");
	if not body or not holds_forbidden_word(body) then
		return;
	end
	event.origin.send(st.error_reply(stanza, "modify", "policy-violation", "The message holds a forbidden word"));
	return true;
end

module:hook("pre-message/bare", check, 1000);
module:hook("pre-message/full", check, 1000);
module:hook("pre-message/host", check, 1000);
