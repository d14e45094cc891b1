-- ardour7-lua create-session.lua <session folder> <VST2 plug-in name | none>
-- A new session at 48 kHz (Dummy backend) with one mono audio track that holds the
-- named VST2 plug-in, its first parameters moved off their start values as a user
-- would (so that loading the session restores a state that differs), saved. Progress lines start with "@@" on stderr (unbuffered,
-- so they survive an abort).
local dir, plugin = arg[1], arg[2]
local function say (s) io.stderr:write ("@@ " .. s .. "\n") end

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "session", 48000), "session not created")
local tracks = Session:new_audio_track (1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
for track in tracks:iter () do
	if plugin ~= "none" then
		local p = ARDOUR.LuaAPI.new_plugin (Session, plugin, ARDOUR.PluginType.LXVST, "")
		assert (not p:isnil (), "plug-in not found: " .. plugin)
		assert (track:to_route ():add_processor_by_index (p, 0, nil, true) == 0, "plug-in not added")
		local plug = p:to_insert ():plugin (0)
		for i = 1, math.min (6, plug:parameter_count () - 1) do
			ARDOUR.LuaAPI.set_processor_param (p, i, (i % 3 + 1) / 4)
		end
		say ("added " .. plugin)
	end
end
Session:save_state ("", false, false, false, false, false)
say ("saved")
