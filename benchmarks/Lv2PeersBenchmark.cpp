// What Morvelt costs beside the drive and tube plug-ins Debian ships, through one LV2 host (lilv,
// as Ardour and jalv load plug-ins) in one process on one pinned core: every plug-in at its
// defaults, fed the same stereo signal, the rounds interleaved so that a busy machine slows every
// plug-in alike. A mono plug-in runs as two instances, as a host runs it on a stereo track. A peer
// that is not installed is left out with a note; scripts/benchmark.sh installs them.
//
//   morvelt_lv2_peers_benchmark [--rounds N] [--milliseconds M] [--cpu C] [--morvelt BUNDLE]
//
// --morvelt measures another Morvelt.lv2 bundle (an older version's) instead of the built one.

#include "BenchmarkSignal.h"
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// benchmarkSignal makes one second, so at this rate each channel of the signal holds 48000
// samples. The plug-ins are instantiated with the same value and also read it as an option.
constexpr double sampleRate = 48000.0;
// The upper bound for every entry of blockSizes. The output, scratch and silence buffers hold this
// many samples, and the plug-ins are told it as their largest block, so a longer block size needs
// this raised with it.
constexpr int maxBlock = 512;
// Each size is a key into the figures of a plug-in and a column of the printed table.
const int blockSizes[]{ 32, 64, 512 };

// An entry is also identified by its address: main finds the reference plug-in by comparing
// pointers into the subjects array.
struct Subject
{
    const char* name;
    const char* uri;
};

// The first is ours, the second the one the others are compared with.
const Subject subjects[]{
    { "Morvelt", MORVELT_LV2_URI },
    { "swh Valve", "http://plugin.org.uk/swh-plugins/valve" },
    { "Invada Tube (stereo)", "http://invadarecords.com/plugins/lv2/tube/stereo" },
    { "Calf Saturator", "http://calf.sourceforge.net/plugins/Saturator" },
    { "mda Overdrive", "http://drobilla.net/plugins/mda/Overdrive" },
};

// The signal is built on the first call and kept. measure calls this before it starts its clock,
// so building it is not counted in a figure.
const std::vector<std::vector<float>>& testSignal()
{
    static const auto signal = morvelt::benchmarks::benchmarkSignal (sampleRate);
    return signal;
}

//==============================================================================
// The features a full host (Ardour, jalv) gives: URI mapping and the block-length options.
class HostFeatures
{
public:
    // Fills structures that point at one another inside this object: list at features, features at
    // map, unmap and options, options at the value fields. A copy would still point into the
    // original, so the object has to stay where it is and be passed by reference.
    HostFeatures()
    {
        // The LV2 map is a C callback, so the lambda captures nothing and gets the object back
        // through the handle.
        map = { this, [] (LV2_URID_Map_Handle self, const char* uri) { return ((HostFeatures*)self)->idOf (uri); } };
        unmap = { this, [] (LV2_URID_Unmap_Handle self, LV2_URID id)
                  { return ((HostFeatures*)self)->uris.at (id - 1).c_str(); } };

        const auto intType = idOf (LV2_ATOM__Int), floatType = idOf (LV2_ATOM__Float);
        // An option carries a pointer to its value, not the value itself, which is why the numbers
        // live in fields that last as long as the plug-ins.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, idOf (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &one };
        options[1] = {
            LV2_OPTIONS_INSTANCE, 0, idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &largest
        };
        options[2] = { LV2_OPTIONS_INSTANCE, 0,       idOf (LV2_BUF_SIZE__nominalBlockLength),
                       sizeof (int32_t),     intType, &largest };
        options[3] = { LV2_OPTIONS_INSTANCE, 0, idOf (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate };
        // An option with key 0 and no value ends the array, which is passed without a length.
        options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        features[0] = { LV2_URID__map, &map };
        features[1] = { LV2_URID__unmap, &unmap };
        features[2] = { LV2_OPTIONS__options, options };
        // This feature has no data; its presence alone says that block lengths stay within the
        // bounds given in the options.
        features[3] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features[4] = { LV2_BUF_SIZE__fixedBlockLength, nullptr };
        for (size_t i = 0; i < std::size (features); ++i)
            list[i] = &features[i];
        // The list is passed without a length too, so it needs this null after the last feature
        // and one slot more than features has.
        list[std::size (features)] = nullptr;
    }

    const LV2_Feature* const* all() const { return list; }
    // Gives a URI the same id on every call. A new one is appended first and its id is the count
    // after that, so the first URI gets 1 and the second 2. Zero is not handed out, since LV2
    // reserves it for "no id".
    LV2_URID idOf (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        return ids[uri] = (LV2_URID)uris.size();
    }

private:
    std::map<std::string, LV2_URID> ids;
    // Position n holds the URI of id n + 1. Entries are appended and not removed or reordered,
    // which keeps the ids valid.
    std::vector<std::string> uris;
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;
    int32_t one = 1, largest = maxBlock;
    float rate = (float)sampleRate;
    LV2_Options_Option options[5];
    LV2_Feature features[5];
    const LV2_Feature* list[6];
};

// An atom port's buffer as a host readies it before each run: an empty sequence for an input, a
// chunk of the buffer's whole capacity for an output.
struct AtomBuffer
{
    // Atoms need 64-bit alignment, which a plain byte array does not promise. The capacity
    // includes the atom header.
    alignas (16) std::uint8_t bytes[4096];
    // Type and size are set once by Track, by the direction of the port, and written into the
    // header again by each ready().
    LV2_URID type = 0;
    uint32_t size = 0;

    // Has to run before every block: a plug-in overwrites the header of its output with what it
    // wrote, and would otherwise find that in place of the free capacity.
    void ready()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (bytes);
        sequence->atom = { size, type };
        sequence->body = { 0, 0 };
    }
};

// Owns the nodes and frees them, so it is passed by reference; a copy would free them twice. The
// nodes come from the world, which has to outlive this object.
class Uris
{
public:
    explicit Uris (LilvWorld* world)
    {
        // The accessors below pick nodes by position, so the order here and their indices have to
        // change together.
        for (const auto* uri : { LV2_CORE__InputPort, LV2_CORE__OutputPort, LV2_CORE__AudioPort, LV2_CORE__ControlPort,
                                 LV2_ATOM__AtomPort })
            nodes.push_back (lilv_new_uri (world, uri));
    }
    ~Uris()
    {
        for (auto* node : nodes)
            lilv_node_free (node);
    }

    const LilvNode* input() const { return nodes[0]; }
    const LilvNode* output() const { return nodes[1]; }
    const LilvNode* audio() const { return nodes[2]; }
    const LilvNode* control() const { return nodes[3]; }
    const LilvNode* atom() const { return nodes[4]; }

private:
    std::vector<LilvNode*> nodes;
};

// One plug-in on a stereo track: one instance for a stereo plug-in, two for a mono one, every
// port connected, controls at their defaults.
class Track
{
public:
    // Takes two passes over the ports: the first counts audio inputs to settle the number of
    // instances, the second connects each instance. Audio ports that carry a track channel are
    // only noted here, and process connects them. Throws for a plug-in it cannot run, which main
    // reports before going on to the next.
    Track (const LilvPlugin* plugin, HostFeatures& features, const Uris& uris)
    {
        const auto ports = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (ports, 0.0f);
        // Minimum and maximum are not wanted, hence the null pointers. A port without a default
        // comes back as NaN, which is handled where the controls are set.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

        int audioInputs = 0;
        for (uint32_t p = 0; p < ports; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            if (lilv_port_is_a (plugin, port, uris.audio()) && lilv_port_is_a (plugin, port, uris.input()))
                ++audioInputs;
        }
        if (audioInputs < 1 || audioInputs > 2)
            throw std::runtime_error ("not a mono or stereo effect");

        // One audio input gives two instances, two inputs give one.
        const auto instances = 2 / audioInputs;
        // These take their final size before any port is connected. Plug-ins keep the addresses
        // they are given, so resizing later would leave them pointing at freed memory.
        controls.assign ((size_t)instances * ports, 0.0f);
        atoms.resize ((size_t)instances * ports);
        // Scratch takes outputs nobody reads, and silence feeds inputs that are not audio, control
        // or atom. Every instance of the track shares them.
        scratch.assign ((size_t)maxBlock, 0.0f);
        silence.assign ((size_t)maxBlock, 0.0f);
        // The ids come from the same table the plug-ins map through, so both sides mean the same
        // type by the same number.
        const auto sequenceType = features.idOf (LV2_ATOM__Sequence), chunkType = features.idOf (LV2_ATOM__Chunk);

        for (int i = 0; i < instances; ++i)
        {
            auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features.all());
            if (instance == nullptr)
                throw std::runtime_error ("cannot be instantiated");
            running.push_back (instance);

            // Counted afresh for each instance; the instance number supplies the offset to its
            // channel.
            int audioIn = 0, audioOut = 0;
            for (uint32_t p = 0; p < ports; ++p)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, p);
                const auto isInput = lilv_port_is_a (plugin, port, uris.input());
                // Each instance has its own run of slots: with 10 ports, port 3 of the second
                // instance uses slot 13.
                const auto slot = (size_t)i * ports + p;

                if (lilv_port_is_a (plugin, port, uris.audio()))
                {
                    // For a mono plug-in the first input of instance 1 is channel 1 + 0 = 1; a
                    // stereo one gets 0 and 1 from its single instance. Inputs therefore stay
                    // below 2, while outputs can go beyond it, and those end in scratch.
                    const auto channel = (size_t)(i + (isInput ? audioIn++ : audioOut++));
                    if (isInput)
                        audioPorts.push_back ({ instance, p, channel, true });
                    else if (channel < 2)
                        audioPorts.push_back ({ instance, p, channel, false });
                    else
                        lilv_instance_connect_port (instance, p, scratch.data());
                }
                else if (lilv_port_is_a (plugin, port, uris.control()))
                {
                    // Control outputs get a slot as well, which the plug-in writes to.
                    controls[slot] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                    lilv_instance_connect_port (instance, p, &controls[slot]);
                }
                else if (lilv_port_is_a (plugin, port, uris.atom()))
                {
                    // An input sequence with only its 8-byte body is empty. An output states the
                    // room after the atom header: 4096 - 8 = 4088 bytes.
                    atoms[slot].type = isInput ? sequenceType : chunkType;
                    atoms[slot].size = isInput ? (uint32_t)sizeof (LV2_Atom_Sequence_Body)
                                               : (uint32_t)(sizeof (AtomBuffer::bytes) - sizeof (LV2_Atom));
                    atoms[slot].ready();
                    atomPorts.push_back (&atoms[slot]);
                    lilv_instance_connect_port (instance, p, atoms[slot].bytes);
                }
                else
                    lilv_instance_connect_port (instance, p, isInput ? silence.data() : scratch.data());
            }
            // The noted audio ports are still unconnected here; process connects them before the
            // first run.
            lilv_instance_activate (instance);
        }
    }

    // Deactivates before freeing, the order LV2 asks for. The world and the host features have to
    // be still alive at this point.
    ~Track()
    {
        for (auto* instance : running)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // One block of each channel, from the signal into the output buffers, as a host's cycle runs
    // a plug-in: audio connected, atom buffers made ready, run.
    void process (const float* const* inputs, float* const* outputs, int numSamples)
    {
        // Connected anew for each block because the input moves through the signal, so this cost
        // is part of the figure. The const_cast only gives both branches one type.
        for (const auto& port : audioPorts)
            lilv_instance_connect_port (port.instance, port.index,
                                        port.input ? const_cast<float*> (inputs[port.channel]) : outputs[port.channel]);
        for (auto* buffer : atomPorts)
            buffer->ready();
        // Both halves of a mono plug-in run in turn on the same core, so its figure covers the
        // whole stereo track.
        for (auto* instance : running)
            lilv_instance_run (instance, (uint32_t)numSamples);
    }

private:
    struct AudioPort
    {
        LilvInstance* instance;
        uint32_t index;
        // The channel of the track, 0 or 1, not the number of the port within its instance.
        size_t channel;
        bool input;
    };
    std::vector<LilvInstance*> running;
    std::vector<float> controls, scratch, silence;
    std::vector<AtomBuffer> atoms;
    std::vector<AudioPort> audioPorts;
    // Points into atoms, so atoms must not be resized once this is filled.
    std::vector<AtomBuffer*> atomPorts;
};

//==============================================================================
struct Options
{
    int rounds = 7;
    double milliseconds = 200.0;
    int cpu = -1;
    std::string morveltBundle = MORVELT_LV2_BUNDLE;
};

// Reads the arguments as pairs of name and value. At least one round is kept, since the median
// needs a value. An unknown name or a number that does not parse throws, and main ends with the
// message.
Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name == "--rounds")
            options.rounds = std::max (1, std::stoi (argv[i + 1]));
        else if (name == "--milliseconds")
            options.milliseconds = std::stod (argv[i + 1]);
        else if (name == "--cpu")
            options.cpu = std::stoi (argv[i + 1]);
        else if (name == "--morvelt")
            options.morveltBundle = argv[i + 1];
        else
            throw std::runtime_error ("unknown option " + name);
    }
    return options;
}

// The last core unless told otherwise: the first is the one the system's own work lands on most.
void pinToOneCore (int chosen)
{
    // The cores this process may use, which can be fewer than the machine has: with 2 and 3
    // allowed, the default is 3.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    sched_getaffinity (0, sizeof (allowed), &allowed);
    // A negative choice becomes 0 only until the loop below replaces it with the last allowed
    // core.
    auto cpu = (size_t)std::max (chosen, 0);
    if (chosen < 0)
        for (size_t c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET (c, &allowed))
                cpu = c;

    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (cpu, &one);
    // Fails for a core that does not exist or is not allowed. Threads started later inherit the
    // setting, so main pins before it loads a plug-in.
    if (sched_setaffinity (0, sizeof (one), &one) != 0)
        throw std::runtime_error ("cannot pin to core " + std::to_string (cpu));
    std::cout << "Pinned to core " << cpu << "\n";
}

// ns per sample and channel for one plug-in at one block size: as many blocks as fit in the
// given time, the signal read round and round.
double measure (Track& track, int blockSize, double milliseconds, size_t& position)
{
    // Fetched ahead of the clock, since the first call generates the signal.
    const auto& signal = testSignal();
    // Every plug-in writes to the same two buffers, so none gains from where its output lies.
    static std::vector<float> left ((size_t)maxBlock), right ((size_t)maxBlock);
    float* outputs[]{ left.data(), right.data() };

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double, std::milli> (milliseconds);
    long blocks = 0;
    auto now = start;

    // The clock is read every 64 blocks, so that reading it does not weigh on small blocks.
    while (now < end)
    {
        // The batch is finished even when the time runs out within it. The end time is read after
        // it, so the blocks counted and the time measured still match.
        for (int i = 0; i < 64; ++i, ++blocks)
        {
            // Starts over when a whole block no longer fits. With blocks of 512 from the start, 93
            // fit (47616 samples) and the last 384 samples are skipped.
            if (position + (size_t)blockSize > signal[0].size())
                position = 0;
            const float* inputs[]{ signal[0].data() + position, signal[1].data() + position };
            track.process (inputs, outputs, blockSize);
            position += (size_t)blockSize;
        }
        now = Clock::now();
    }

    // The 2.0 is for the two channels: 64 blocks of 512 are 65536 samples, so 655360 ns would give
    // 10.
    return std::chrono::duration<double, std::nano> (now - start).count() / ((double)blocks * blockSize * 2.0);
}

// Takes a copy, as sorting would reorder the caller's rounds. Of 7 values it returns the fourth;
// of an even number, the upper of the middle two. The list must not be empty.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const auto options = parse (argc, argv);
        pinToOneCore (options.cpu);

        // Declared first, so that everything read from it goes before it.
        const std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> owner (lilv_world_new(), lilv_world_free);
        auto* world = owner.get();
        lilv_world_load_all (world);
        // The trailing slash is required: lilv takes a bundle's URI as that of a directory.
        const std::unique_ptr<LilvNode, decltype (&lilv_node_free)> bundle (
            lilv_new_file_uri (world, nullptr, (options.morveltBundle + "/").c_str()), lilv_node_free);
        // Loaded by its path, so the bundle need not be installed where lilv searches.
        lilv_world_load_bundle (world, bundle.get());
        const Uris uris (world);
        // Declared before the tracks and so destroyed after them: the plug-ins hold pointers into
        // it.
        HostFeatures features;

        struct Measured
        {
            const Subject* subject;
            // Held by pointer so that the track stays in place, and its instances have one owner,
            // when the vector grows.
            std::unique_ptr<Track> track;
            // By block size, one value per round.
            std::map<int, std::vector<double>> figures;
            // Carried on from one measurement to the next, so each plug-in goes on in the signal
            // where it stopped.
            size_t position = 0;
        };
        std::vector<Measured> measured;

        for (const auto& subject : subjects)
        {
            // Needed for the lookup alone; the plug-in found belongs to the world and outlives
            // this node.
            auto* uri = lilv_new_uri (world, subject.uri);
            const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
            if (plugin == nullptr)
            {
                std::cout << subject.name << ": not installed (" << subject.uri << "), left out\n";
                continue;
            }
            std::cout << subject.name << ": " << lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)) << "\n";
            try
            {
                // The track is built before anything is added, so one that throws leaves no
                // half-filled entry behind.
                measured.push_back ({ &subject, std::make_unique<Track> (plugin, features, uris), {} });
            }
            catch (const std::exception& error)
            {
                std::cout << subject.name << ": " << error.what() << ", left out\n";
            }
        }

        // The plug-ins are the innermost loop, so those compared at one block size run right after
        // each other. With the default options and all five present this takes 7 x 3 x 5 x 200 ms,
        // or 21 seconds.
        for (int round = 0; round < options.rounds; ++round)
            for (const auto blockSize : blockSizes)
                for (auto& entry : measured)
                    entry.figures[blockSize].push_back (
                        measure (*entry.track, blockSize, options.milliseconds, entry.position));

        std::cout << "\nns per sample and channel, stereo at 48 kHz, defaults; median of " << options.rounds
                  << " interleaved rounds of " << options.milliseconds << " ms (in brackets: the ratio to "
                  << subjects[1].name << ")\n";
        // Mixing printf with std::cout keeps its order because the two are synchronised by
        // default.
        std::printf ("%-24s", "plug-in");
        for (const auto blockSize : blockSizes)
            std::printf ("%10d%9s", blockSize, "");
        std::printf ("\n");

        // Searched for rather than taken by index, since a plug-in left out shifts the entries
        // after it. It may be missing itself.
        const auto reference = std::find_if (measured.begin(), measured.end(),
                                             [] (const Measured& entry) { return entry.subject == &subjects[1]; });
        for (const auto& entry : measured)
        {
            std::printf ("%-24s", entry.subject->name);
            for (const auto blockSize : blockSizes)
            {
                const auto figure = median (entry.figures.at (blockSize));
                // Above 1 means slower than the reference: 30 ns against 20 prints 1.50, and the
                // reference itself 1.00. Without the reference every ratio prints as nan and the
                // times still stand.
                const auto ratio =
                    reference != measured.end() ? figure / median (reference->figures.at (blockSize)) : std::nan ("");
                std::printf ("%10.1f (%5.2f)", figure, ratio);
            }
            std::printf ("\n");
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt_lv2_peers_benchmark: " << error.what() << "\n";
        return 1;
    }
}
