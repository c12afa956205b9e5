-- Drives a headless Ardour session around Morvelt, step by step as a user would in Ardour's GUI.
-- Run by ardour7-lua with the Dummy backend:
--
--   ardour7-lua MorveltSession.lua STEP SESSION_DIR EXPORT_DIR SETTINGS.lua
--
-- SETTINGS.lua returns { rate, seconds, preset, format, plugin, savedPreset, soloForPresetExport,
-- automation, tracks = { { name, channels, frequency, amplitude, values, ports, enabled, presets } } }.
-- format is "VST3" or "LV2" and plugin the name or URI Ardour knows Morvelt by. For VST3, values
-- holds the normalised value of every Morvelt parameter in Ardour's order; for LV2, ports maps
-- each parameter's label to the value of its control port in the plug-in's own units (a curve as
-- its scale point's value), and enabled is the value of the plug-in's lv2:enabled port (0 is the
-- bypass). presets, when given, are the labels of the plug-in presets to apply, in order;
-- savedPreset, when given, names a preset Ardour saves of the sound the last of them made, applied
-- back after the first one. automation is { track, label, from, to, at }: the control of that
-- label goes from one value to the other at the given second. The steps:
--
--   list     a new session, listing the plug-ins named Morvelt that Ardour found; no export
--   create   one track per entry, strict I/O, fed a sine by MorveltTone.lua (in the user's
--            scripts folder); export "dry"
--   insert   reopen, put Morvelt after each tone; export "default"
--   set      reopen, set every Morvelt parameter to its value; export "saved"
--   reopen   reopen; export "reopened"
--   preset   reopen, list the plug-in's presets, apply each track's presets in turn and the saved
--            one back; export "preset", of the track soloForPresetExport names if given
--   automate reopen, draw the automation and play it; export "automated"
--
-- Every step saves the session (Ardour then stores each LV2 plug-in's own state in the session's
-- plugins folder). Each step but list exports the whole session once, to EXPORT_DIR/LABEL.wav:
-- Ardour 7.3's script runner corrupts its heap when a script makes a second exporter, and an
-- exporter used twice writes empty files. The list and create steps print "LISTED
-- type|name|maker|id|inputs|outputs" for the plug-ins named Morvelt that Ardour found; the insert,
-- set, reopen and preset steps print "PARAM track index label value" for each value Ardour reads
-- of Morvelt (VST3: each parameter, normalised; LV2: each control port, in its own units); the
-- preset step prints "PRESET track|label|uri" for each preset Ardour lists, and "APPLIED
-- track|label" before the parameters of each preset it applied.

io.stdout:setvbuf ("no")

local step, sessionDir, exportDir, settingsFile = arg[1], arg[2], arg[3], arg[4]
local settings = dofile (settingsFile)
local sessionName = "morvelt"

local function fail (message)
	print ("ERROR " .. message)
	os.exit (1)
end

local function startEngine ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if backend:isnil () then fail ("the Dummy backend is not available") end
	backend:set_device_name ("Silence")
	backend:set_sample_rate (settings.rate)
	if AudioEngine:start (false) ~= 0 then fail ("the audio engine did not start") end
end

local function trackNamed (name)
	local route = Session:route_by_name (name)
	if route:isnil () then fail ("no track " .. name) end
	return route:to_track ()
end

local function morveltOn (track)
	local index = 0
	while true do
		local processor = track:nth_plugin (index)
		if processor:isnil () then fail ("no Morvelt on track " .. track:name ()) end
		if processor:to_insert ():plugin (0):name () == "Morvelt" then return processor end
		index = index + 1
	end
end

-- The plug-in's control ports as Ardour shows them in its generic controls, automation lanes and
-- Lua, in port order: each with its label and Ardour's control.
local function portControls (processor)
	local automatable = processor:to_automatable ()
	local controls = {}
	for parameter in automatable:all_automatable_params ():iter () do
		if parameter:type () == ARDOUR.AutomationType.PluginAutomation then
			local control = automatable:automation_control (parameter, false)
			table.insert (controls, { label = control:desc ().label, control = control })
		end
	end
	return controls
end

local function portControl (processor, label)
	for _, port in ipairs (portControls (processor)) do
		if port.label == label then return port.control end
	end
	fail ("Ardour shows no control " .. label)
end

-- What Ardour reads of the plug-in: a VST3 plug-in's normalised parameters, an LV2 plug-in's
-- control ports in their own units.
local function printParameters (track)
	local processor = morveltOn (track)
	if settings.format == "LV2" then
		for index, port in ipairs (portControls (processor)) do
			print (string.format ("PARAM %s %d %s %.9f", track:name (), index - 1, port.label, port.control:get_value ()))
		end
		return
	end
	local plugin = processor:to_insert ():plugin (0)
	for index = 0, plugin:parameter_count () - 1 do
		print (string.format ("PARAM %s %d %s %.9f", track:name (), index, plugin:parameter_label (index),
			ARDOUR.LuaAPI.get_processor_param (processor, index)))
	end
end

local function export (label)
	local exporter = Session:simple_export ()
	if not exporter:set_preset (settings.preset) then fail ("the export preset is not known") end
	exporter:set_folder (exportDir)
	exporter:set_name (label)
	exporter:set_range (0, settings.rate * settings.seconds)
	if not exporter:run_export () then fail ("export " .. label .. " failed") end
	print ("EXPORT " .. label)
end

local function save ()
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session was not saved") end
end

local function list ()
	if not create_session (sessionDir, sessionName, settings.rate) then fail ("could not create the session") end
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == "Morvelt" then
			print (string.format ("LISTED %d|%s|%s|%s|%d|%d", info.type, info.name, info.creator, info.unique_id,
				info.n_inputs:n_audio (), info.n_outputs:n_audio ()))
		end
	end
end

local function create ()
	list ()
	for _, entry in ipairs (settings.tracks) do
		-- As Ardour's add-track dialog does: N inputs, outputs to the stereo master, strict I/O.
		local track = Session:new_audio_track (entry.channels, 2, nil, 1, entry.name,
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
		track:set_strict_io (true)

		local tone = ARDOUR.LuaAPI.new_luaproc (Session, "MorveltTone")
		if tone:isnil () then fail ("MorveltTone is not available") end
		track:add_processor_by_index (tone, 0, nil, true)
		ARDOUR.LuaAPI.set_processor_param (tone, 0, entry.frequency)
		ARDOUR.LuaAPI.set_processor_param (tone, 1, entry.amplitude)
	end
	export ("dry")
end

local function insert ()
	for _, entry in ipairs (settings.tracks) do
		local morvelt = ARDOUR.LuaAPI.new_plugin (Session, settings.plugin, ARDOUR.PluginType[settings.format], "")
		if morvelt:isnil () then fail ("Ardour does not know Morvelt") end
		if trackNamed (entry.name):add_processor_by_index (morvelt, 1, nil, true) ~= 0 then
			fail ("Morvelt was not inserted on " .. entry.name)
		end
		local pluginInsert = morvelt:to_insert ()
		print (string.format ("STREAMS %s %d %d", entry.name, pluginInsert:input_streams ():n_audio (),
			pluginInsert:output_streams ():n_audio ()))
	end
	for _, entry in ipairs (settings.tracks) do
		printParameters (trackNamed (entry.name))
	end
	export ("default")
end

-- As Ardour's generic plug-in window sets an LV2 plug-in: each parameter's control port in its
-- own units, and Enabled, the port the plug-in designates for the bypass. (Ardour also shows the
-- Free Wheeling port, which it sets itself while it exports.)
local function setPorts (morvelt, entry)
	for label, value in pairs (entry.ports) do
		portControl (morvelt, label):set_value (value, PBD.GroupControlDisposition.NoGroup)
	end
	portControl (morvelt, "Enabled"):set_value (entry.enabled, PBD.GroupControlDisposition.NoGroup)
end

local function set ()
	for _, entry in ipairs (settings.tracks) do
		local track = trackNamed (entry.name)
		local morvelt = morveltOn (track)
		if settings.format == "LV2" then
			setPorts (morvelt, entry)
		else
			for index, value in ipairs (entry.values) do
				if not ARDOUR.LuaAPI.set_processor_param (morvelt, index - 1, value) then
					fail ("Ardour refused parameter " .. (index - 1) .. " on " .. entry.name)
				end
			end
		end
		printParameters (track)
	end
	export ("saved")
end

local function reopen ()
	for _, entry in ipairs (settings.tracks) do
		printParameters (trackNamed (entry.name))
	end
	export ("reopened")
end

local function applyPreset (track, plugin, label)
	local record = plugin:preset_by_label (label)
	if record == nil then fail ("Ardour lists no preset " .. label) end
	if not plugin:load_preset (record) then fail ("Ardour did not apply " .. label) end
	print (string.format ("APPLIED %s|%s", track:name (), label))
	printParameters (track)
end

-- As Ardour's preset menu lists the plug-in's presets and applies them, and as its "New Preset..."
-- saves one of the user's own. Every track lists its presets before any is saved.
local function preset ()
	for _, entry in ipairs (settings.tracks) do
		local plugin = morveltOn (trackNamed (entry.name)):to_insert ():plugin (0)
		for record in plugin:get_info ():get_presets (false):iter () do
			print (string.format ("PRESET %s|%s|%s", entry.name, record.label, record.uri))
		end
	end
	for _, entry in ipairs (settings.tracks) do
		local track = trackNamed (entry.name)
		local plugin = morveltOn (track):to_insert ():plugin (0)
		local presets = entry.presets or {}
		for _, label in ipairs (presets) do
			applyPreset (track, plugin, label)
		end
		if settings.savedPreset and #presets > 0 then
			if plugin:save_preset (settings.savedPreset) == "" then fail ("Ardour did not save " .. settings.savedPreset) end
			applyPreset (track, plugin, presets[1])
			applyPreset (track, plugin, settings.savedPreset)
		end
	end
	if settings.soloForPresetExport then
		trackNamed (settings.soloForPresetExport):solo_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	end
	export ("preset")
end

-- As a user draws automation on a control's lane and sets it to Play: the control goes from one
-- value to another at the given second, within a few samples.
local function automate ()
	local automation = settings.automation
	local track = trackNamed (automation.track)
	local control = portControl (morveltOn (track), automation.label)
	local list = control:alist ()
	local change = Temporal.timepos_t (math.floor (settings.rate * automation.at))
	list:add (Temporal.timepos_t (0), automation.from, false, true)
	list:add (change, automation.from, false, true)
	list:add (change + Temporal.timecnt_t (16), automation.to, false, true)
	control:set_automation_state (ARDOUR.AutoState.Play)
	print (string.format ("AUTOMATED %s|%s|%d", automation.track, automation.label, list:events ():size ()))
	export ("automated")
end

local steps = { list = list, create = create, insert = insert, set = set, reopen = reopen, preset = preset,
	automate = automate }
if not steps[step] then fail ("unknown step " .. tostring (step)) end

startEngine ()
if step ~= "create" and step ~= "list" and not load_session (sessionDir, sessionName) then
	fail ("could not reopen the session")
end
steps[step] ()
save ()
close_session ()
print ("DONE")
