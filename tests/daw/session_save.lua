-- First half of a session round trip, run by ardour7-lua: a new session with
-- KELVATRO on a MIDI track, a factory sound chosen from the host's preset list
-- and parameters set by their names, in the order given; then save and close.
-- Environment:
--   SESSION_DIR  folder of the session (created)
--   FORMAT       VST3 or LV2
--   STEPS        steps separated by ';', each "preset=NAME" or "CONTROL=VALUE"
--                (a parameter by the name of the host's control for it, in
--                the host's units)
-- Output: "STEP <step>" for each step done, then "PRESET <label>" for the
-- preset Ardour names as chosen last, and the "VALUE" lines of print_values.
dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "ardour_plugin.lua")
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = assert(os.getenv("SESSION_DIR"), "SESSION_DIR")
local format = assert(os.getenv("FORMAT"), "FORMAT")
assert(create_session(dir, "s", 48000), "could not create the session")

local insert, plugin = add_instrument_track(format)

-- The host's controls of the plug-in by name: ports and VST3 parameters by
-- their label, LV2 parameters as "property-<uri>".
local controls = {}
local automatable = insert:to_automatable()
for parameter in automatable:all_automatable_params():iter() do
  local control = automatable:automation_control(parameter, false)
  if not control:isnil() then controls[control:name()] = control end
end

-- The session plays on between a user's steps.
local function settle() ARDOUR.LuaAPI.usleep(200000) end
settle()
for step in string.gmatch(os.getenv("STEPS") or "", "[^;]+") do
  local key, value = step:match("^(.-)=(.*)$")
  assert(key, "bad step " .. step)
  if key == "preset" then
    local preset = plugin:preset_by_label(value)
    assert(preset and preset.valid, "no preset labelled " .. value)
    assert(plugin:load_preset(preset), "could not load preset " .. value)
  else
    local control = assert(controls[key], "no control named " .. key)
    control:set_value(assert(tonumber(value), "bad value " .. value), PBD.GroupControlDisposition.NoGroup)
  end
  print("STEP", step)
  settle()
end

local last = plugin:last_preset()
if last.valid then print("PRESET " .. last.label) end
print_values(insert)

Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
