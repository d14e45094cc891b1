-- ardour7-lua export-session.lua <session folder> <seconds> [late-gc] [wav]
-- Loads the session that create-session.lua made, exports the given length of it into
-- <session folder>/export/ at the session rate and saves the session again.
-- The export is FLAC by Ardour's "FLAC" preset, which runs no analysis; "wav" exports
-- by the "WAV @ session-rate" preset instead, whose format also analyses the loudness.
-- "late-gc" leaves the exporter to the interpreter's final collection, as a script
-- that keeps it in a global does.
local dir, seconds = arg[1], tonumber (arg[2] or "4")
local options = {}
for i = 3, #arg do options[arg[i]] = true end
local presets = { flac = "e379c6d0-9761-413a-86fd-91bf19655dbd", wav = "75969a1c-3133-4694-864b-a1fa50e43348" }
local preset = options.wav and presets.wav or presets.flac
local function say (s) io.stderr:write ("@@ " .. s .. "\n") end

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (load_session (dir, "session"), "session not loaded")
say ("loaded")
for route in Session:get_routes ():iter () do
	local i = 0
	while true do
		local p = route:nth_plugin (i)
		if p:isnil () then break end
		say ("plug-in " .. route:name () .. ": " .. p:display_name ())
		i = i + 1
	end
end

-- The exporter keeps pointers into the session: unless asked otherwise it is dropped
-- and collected here, while the session is still open.
do
	exporter = Session:simple_export ()
	local export = exporter
	export:set_name ("mix")
	export:set_folder (dir .. "/export")
	export:set_range (0, math.floor (48000 * seconds))
	assert (export:set_preset (preset), "no such export preset")
	assert (export:check_outputs (), "nothing to export")
	say ("exporting")
	assert (export:run_export (), "export failed")
	say ("exported")
end
if not options["late-gc"] then
	exporter = nil
	collectgarbage ()
end
Session:save_state ("", false, false, false, false, false)
say ("saved")
