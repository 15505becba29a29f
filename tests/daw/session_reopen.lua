-- Second half of a session round trip, run by ardour7-lua in a new process:
-- reopen the session, record a held chord played through KELVATRO, print the
-- plug-in's parameter values as the host sees them after playing and what the
-- recording holds, then save again (so the plug-in's own state is written).
-- Environment: SESSION_DIR, as for session_save.lua; CONTROLLERS, controller
-- messages sent before the chord (optional).
-- Output lines: "VALUE <control name>\t<value>" for every control of the
-- plug-in, "AUDIO samples <n> nonfinite <n> peak <p>".
dofile((debug.getinfo(1, "S").source:match("^@(.*/)") or "./") .. "ardour_plugin.lua")
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = assert(os.getenv("SESSION_DIR"), "SESSION_DIR")
assert(load_session(dir, "s"), "could not reopen the session")
local synth = Session:route_by_name("synth")
assert(not synth:isnil(), "the synth track is missing")
local insert = synth:nth_plugin(0)
assert(not insert:isnil(), "the plug-in is missing after reopening")

local rec = Session:new_audio_track(2, 2, nil, 1, "rec", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false):front()
rec:input():disconnect_all(nil)
for c = 0, 1 do
  assert(rec:input():nth(c):connect(synth:output():nth(c):name()) == 0, "could not route the synth")
end
rec:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(200000)

local track = synth:to_track():to_midi_track()
local parser = ARDOUR.RawMidiParser()
local function send(status, data1, data2)
  for _, byte in ipairs({ status, data1, data2 }) do
    if parser:process_byte(byte) then
      track:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
end
-- Controller messages first (CONTROLLERS: "status data1 data2" triples
-- separated by ';'), for the controllers the plug-in has learned.
for status, data1, data2 in string.gmatch(os.getenv("CONTROLLERS") or "", "(%d+) (%d+) (%d+)") do
  send(tonumber(status), tonumber(data1), tonumber(data2))
end
ARDOUR.LuaAPI.usleep(300000)
local chord = { 48, 55, 60, 64 }
for _, n in ipairs(chord) do send(0x90, n, 100) end
ARDOUR.LuaAPI.usleep(1000000)
for _, n in ipairs(chord) do send(0x80, n, 0) end
ARDOUR.LuaAPI.usleep(400000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(600000)

print_values(insert)

-- Every recorded sample: finite, and how loud.
local samples, nonfinite, peak = 0, 0, 0
local buffer = ARDOUR.DSP.DspShm(8192)
for region in rec:playlist():region_list():iter() do
  local audioRegion = region:to_audioregion()
  local readable = audioRegion:to_readable()
  local length = region:length():samples()
  for channel = 0, audioRegion:n_channels() - 1 do
    local pos = 0
    while pos < length do
      local n = readable:read(buffer:to_float(0), pos, math.min(8192, length - pos), channel)
      if n <= 0 then break end
      local data = buffer:to_float(0):array()
      for i = 1, n do
        local x = data[i]
        if x ~= x or x == math.huge or x == -math.huge then
          nonfinite = nonfinite + 1
        elseif math.abs(x) > peak then
          peak = math.abs(x)
        end
      end
      samples = samples + n
      pos = pos + n
    end
  end
end
print(string.format("AUDIO samples %d nonfinite %d peak %.6f", samples, nonfinite, peak))

Session:save_state("", false, false, false, false, false)
close_session()
print("REOPENED")
