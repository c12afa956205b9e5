-- Makes the Ardour session the host pictures show: one stereo track playing a tone through Morvelt
-- (LV2, found through LV2_PATH), made headless on the Dummy backend so no sound card is needed.
--
--   ardour7-lua ardour-session.lua SESSION_DIR

io.stdout:setvbuf ("no")

local sessionDir = arg[1]
local uri = "https://drossmere.com/plugins/morvelt"

local function fail (message)
	print ("ERROR " .. message)
	os.exit (1)
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then fail ("the Dummy backend is not available") end
backend:set_device_name ("Silence")
backend:set_sample_rate (48000)
if AudioEngine:start (false) ~= 0 then fail ("the audio engine did not start") end
if not create_session (sessionDir, "morvelt", 48000) then fail ("could not create the session") end

local track = Session:new_audio_track (2, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
	ARDOUR.TrackMode.Normal, true, false):front ()
local morvelt = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
if morvelt:isnil () then fail ("Ardour does not find Morvelt in LV2_PATH") end
if track:add_processor_by_index (morvelt, 0, nil, true) ~= 0 then fail ("Morvelt was not inserted") end

if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session was not saved") end
close_session ()
print ("DONE")
