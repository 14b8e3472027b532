-- The message archive is an SQLite file on this machine (the file comes in write-ahead-log mode).
-- By default SQLite waits for the disk at every commit, and Prosody commits once per archived
-- message on its only thread: a burst of chat then crawls at a few hundred messages a second.
-- synchronous=NORMAL keeps every commit across a crash of the server; only a power cut may lose
-- the last few.

local engines = module:shared("/*/sql/connections");

local function tune(engine)
	if engine.params.driver ~= "SQLite3" or not engine.conn then
		return;
	end
	-- The connection always has a transaction open; the setting is taken outside one.
	engine.conn:commit();
	local statement = engine.conn:prepare("PRAGMA synchronous=NORMAL;");
	if statement then
		statement:execute();
	end
	engine.conn:commit();
end

local function tune_all()
	for _, engine in pairs(engines) do
		if not engine.corvel_tuned then
			engine.corvel_tuned = true;
			local onconnect = engine.onconnect;
			engine.onconnect = function(self)
				local ok, err = onconnect(self);
				tune(self);
				return ok, err;
			end
			tune(engine);
		end
	end
end

module:hook_global("server-started", tune_all);
