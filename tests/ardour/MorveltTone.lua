ardour {
	["type"]    = "dsp",
	name        = "MorveltTone",
	category    = "Instrument",
	license     = "GPL-3.0-or-later",
	author      = "Drossmere",
	description = [[The Morvelt tests' tone: a sine that starts at phase 0 whenever the transport starts
rolling, and is silent while it stands, so that every export holds the same samples, which a test
can compute (amplitude times sin (2 pi frequency n / rate), n counted from the export's start).]]
}

function dsp_ioconfig ()
	return { [1] = { audio_in = -1, audio_out = -1 }, }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Frequency", min = 20, max = 20000, default = 440, unit = "Hz" },
		{ ["type"] = "input", name = "Amplitude", min = 0, max = 1, default = 0.25 },
	}
end

local rate = 48000
local position = 0

function dsp_init (sampleRate)
	rate = sampleRate
end

function dsp_run (ins, outs, n_samples)
	local ctrl = CtrlPorts:array ()
	local rolling = Session:transport_rolling ()
	local samples = {}
	if not rolling then position = 0 end
	for s = 1, n_samples do
		if rolling then
			samples[s] = ctrl[2] * math.sin (2 * math.pi * ctrl[1] * position / rate)
			position = position + 1
		else
			samples[s] = 0
		end
	end
	for c = 1, #outs do
		outs[c]:set_table (samples, n_samples)
	end
end
