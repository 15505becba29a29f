-- What the Ardour session scripts share; loaded by them with dofile.

-- A MIDI track "synth" with KELVATRO (FORMAT: VST3 or LV2) in the current
-- session; returns the plug-in's insert and the plug-in.
function add_instrument_track(format)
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
  return insert, insert:to_insert():plugin(0)
end

-- Prints "VALUE <control name>\t<value>" for every control of the insert, the
-- value as the host holds it (VST3: normalised; LV2 properties: real units).
function print_values(insert)
  local automatable = insert:to_automatable()
  for parameter in automatable:all_automatable_params():iter() do
    local control = automatable:automation_control(parameter, false)
    if not control:isnil() then
      print(string.format("VALUE %s\t%.6f", control:name(), control:get_value()))
    end
  end
end
