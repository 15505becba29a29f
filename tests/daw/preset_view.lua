-- Run by ardour7-lua: a new session with KELVATRO on a MIDI track, a factory
-- sound chosen from the host's preset list while the session plays, then every
-- control of the plug-in as the host shows it; then the session is saved (with
-- the plug-in's own state) and closed.
-- Environment:
--   SESSION_DIR  folder of the session (created)
--   FORMAT       VST3 or LV2
--   PRESET       the label of the preset to choose
-- Output lines: "VALUE <control name>\t<value>" for every control, the value
-- as the host holds it.
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = assert(os.getenv("SESSION_DIR"), "SESSION_DIR")
local format = assert(os.getenv("FORMAT"), "FORMAT")
local label = assert(os.getenv("PRESET"), "PRESET")
assert(create_session(dir, "s", 48000), "could not create the session")

local kind = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local id = format == "LV2" and "urn:brumwick:kelvatro" or "KELVATRO"
local info = ARDOUR.LuaAPI.new_plugin_info(id, kind)
assert(not info:isnil(), "the host does not find the " .. format .. " plug-in")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local track = Session:new_midi_track(midi, audio, true, info, nil, nil, 1, "synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local insert = track:nth_plugin(0)
assert(not insert:isnil(), "no plug-in on the track")
local plugin = insert:to_insert():plugin(0)

ARDOUR.LuaAPI.usleep(200000)
local preset = plugin:preset_by_label(label)
assert(preset and preset.valid, "no preset labelled " .. label)
assert(plugin:load_preset(preset), "could not load preset " .. label)
print("PRESET " .. plugin:last_preset().label)
ARDOUR.LuaAPI.usleep(400000)

local automatable = insert:to_automatable()
for parameter in automatable:all_automatable_params():iter() do
  local control = automatable:automation_control(parameter, false)
  if not control:isnil() then
    print(string.format("VALUE %s\t%.6f", control:name(), control:get_value()))
  end
end
Session:save_state("", false, false, false, false, false)
close_session()
print("DONE")
