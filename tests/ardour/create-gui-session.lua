-- ardour7-lua create-gui-session.lua <session folder> <plug-in name>...
-- A new session at 48 kHz (Dummy backend) with two mono audio tracks, "VST3" and "VST2",
-- each holding the named plug-ins in that format, in order. A few parameters of each are
-- moved from the host, as automation would, so every plug-in comes back with its preset
-- marked edited and offers Save As. Progress lines start with "@@" on stderr.
local dir = arg[1]
local names = {}
for i = 2, #arg do names[#names + 1] = arg[i] end
local function say (s) io.stderr:write ("@@ " .. s .. "\n") end

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (dir, "session", 48000), "session not created")
for _, format in ipairs ({ { "VST3", ARDOUR.PluginType.VST3 }, { "VST2", ARDOUR.PluginType.LXVST } }) do
	local tracks = Session:new_audio_track (1, 2, nil, 1, format[1], ARDOUR.PresentationInfo.max_order,
	                                        ARDOUR.TrackMode.Normal, true)
	for track in tracks:iter () do
		for i, name in ipairs (names) do
			local p = ARDOUR.LuaAPI.new_plugin (Session, name, format[2], "")
			assert (not p:isnil (), "plug-in not found: " .. name .. " (" .. format[1] .. ")")
			assert (track:to_route ():add_processor_by_index (p, i - 1, nil, true) == 0, "plug-in not added")
			local plug = p:to_insert ():plugin (0)
			for k = 1, math.min (3, plug:parameter_count () - 1) do
				ARDOUR.LuaAPI.set_processor_param (p, k, (k % 3 + 1) / 4)
			end
			say ("added " .. name .. " " .. format[1])
		end
	end
end
Session:save_state ("", false, false, false, false, false)
say ("saved")
