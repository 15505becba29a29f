// Loads the built KELVATRO.lv2 bundle through lilv, as an LV2 host does, and
// checks which parameter values the instance reports on its output port: the
// patch:Set events a host uses to show and automate the instrument's values.

#include "lv2_stored_values.h"
#include "realtime_counters.h"

#include "ParameterTable.h"
#include "ParameterText.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const char* pluginUri = "urn:brumwick:kelvatro";
constexpr uint32_t blockSize = 256;
constexpr int startupSound = 48;

using Values = std::map<std::string, float>;

// What one run() call did on the calling thread.
struct RunCost
{
    long heapCalls = 0;
    long lockCalls = 0;
};

// The host's URI table, shared by every instance.
class UridTable
{
public:
    LV2_URID map(const char* uri)
    {
        const auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back(uri);
        return ids[uri] = static_cast<LV2_URID>(uris.size());
    }

    const char* unmap(LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature { this, [](LV2_URID_Map_Handle h, const char* uri) {
                                  return static_cast<UridTable*>(h)->map(uri);
                              } };
    LV2_URID_Unmap unmapFeature { this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                                      return static_cast<const UridTable*>(h)->unmap(id);
                                  } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct World
{
    World()
    {
        const std::string bundlePath = std::string(KELVATRO_LV2_BUNDLE) + "/";
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);

        LilvNode* uri = lilv_new_uri(world, pluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        // The parameter descriptions are read with the plug-in's data files.
        lilv_world_load_resource(world, uri);
        lilv_node_free(uri);
    }

    ~World() { lilv_world_free(world); }

    // The declared parameters with their declared defaults, by parameter id.
    Values declaredDefaults() const
    {
        Values result;
        LilvNode* writable = lilv_new_uri(world, LV2_PATCH__writable);
        LilvNode* defaultKey = lilv_new_uri(world, LV2_CORE__default);
        LilvNodes* parameters = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable, nullptr);
        LILV_FOREACH(nodes, i, parameters)
        {
            const LilvNode* parameter = lilv_nodes_get(parameters, i);
            LilvNode* value = lilv_world_get(world, parameter, defaultKey, nullptr);
            result[parameterId(lilv_node_as_uri(parameter))] = value != nullptr ? lilv_node_as_float(value) : std::nan("");
            lilv_node_free(value);
        }
        lilv_nodes_free(parameters);
        lilv_node_free(defaultKey);
        lilv_node_free(writable);
        return result;
    }

    static std::string parameterId(const std::string& uri)
    {
        const std::string prefix = std::string(pluginUri) + ":";
        return uri.compare(0, prefix.size(), prefix) == 0 ? uri.substr(prefix.size()) : uri;
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridTable urids;
};

// One running instance with its ports connected as a host connects them.
class Instance
{
public:
    explicit Instance(World& w) : world(w)
    {
        auto& u = world.urids;
        options = { {
            { LV2_OPTIONS_INSTANCE, 0, u.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), u.map(LV2_ATOM__Int),
              &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), u.map(LV2_ATOM__Int),
              &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        } };
        features = { {
            { LV2_URID__map, &u.mapFeature },
            { LV2_URID__unmap, &u.unmapFeature },
            { LV2_OPTIONS__options, options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        } };
        for (size_t i = 0; i < features.size(); ++i)
            featureList[i] = &features[i];

        instance = lilv_plugin_instantiate(world.plugin, 48000.0, featureList.data());
        if (instance != nullptr)
            connectPorts();
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool valid() const { return instance != nullptr; }

    // Runs one block, first sending the given values as the host's patch:Set
    // events, and returns the values the instance reported, by parameter id.
    Values run(const Values& hostSets = {}, bool hostGets = false)
    {
        auto& u = world.urids;
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &u.mapFeature);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(input.data()), input.size() * sizeof(input[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        for (const auto& [id, value] : hostSets)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, u.map(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, u.map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, u.map((std::string(pluginUri) + ":" + id).c_str()));
            lv2_atom_forge_key(&forge, u.map(LV2_PATCH__value));
            lv2_atom_forge_float(&forge, value);
            lv2_atom_forge_pop(&forge, &object);
        }
        if (hostGets)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, u.map(LV2_PATCH__Get));
            lv2_atom_forge_pop(&forge, &object);
        }
        lv2_atom_forge_pop(&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(output.data());
        out->atom.type = 0;
        out->atom.size = static_cast<uint32_t>(output.size() * sizeof(output[0]) - sizeof(LV2_Atom));

        Watch watch;
        watch.run([this] { lilv_instance_run(instance, blockSize); });
        lastRun = { heapCalls.load(), lockCalls.load() };
        return reported();
    }

    // The instance's state as a host saves it.
    LilvState* state()
    {
        return lilv_state_new_from_instance(world.plugin, instance, &world.urids.mapFeature, nullptr, nullptr,
                                            nullptr, nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                            featureList.data());
    }

    void restore(const LilvState* s)
    {
        lilv_state_restore(s, instance, nullptr, nullptr, 0, featureList.data());
    }

    // Restores a state whose JUCE state string is `text`, as a host hands it
    // over from a session file, and returns what the plug-in answered.
    LV2_State_Status restoreText(const std::string& text)
    {
        const auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        struct Given
        {
            const std::string* text;
            LV2_URID key;
            LV2_URID type;
        } given { &text, world.urids.map((std::string(pluginUri) + ":StateString").c_str()),
                  world.urids.map(LV2_ATOM__String) };
        const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                 uint32_t* flags) -> const void* {
            const auto& g = *static_cast<const Given*>(handle);
            if (key != g.key)
                return nullptr;
            *size = g.text->size() + 1;
            *type = g.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return g.text->c_str();
        };
        return iface->restore(lilv_instance_get_handle(instance), retrieve, &given, 0, featureList.data());
    }

    // The instance's saved JUCE state string.
    std::string storedText()
    {
        const auto* iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        std::string text;
        iface->save(lilv_instance_get_handle(instance), captureStored, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                    featureList.data());
        return text;
    }

    // The parameter values the instance's saved state holds, by parameter id.
    Values storedValues() { return storedParameterValues(storedText()); }

    RunCost lastRun;

private:
    void connectPorts()
    {
        LilvWorld* w = world.world;
        LilvNode* audioPort = lilv_new_uri(w, LILV_URI_AUDIO_PORT);
        LilvNode* atomPort = lilv_new_uri(w, LV2_ATOM__AtomPort);
        LilvNode* inputPort = lilv_new_uri(w, LILV_URI_INPUT_PORT);

        const uint32_t count = lilv_plugin_get_num_ports(world.plugin);
        controls.assign(count, 0.0f);
        lilv_plugin_get_port_ranges_float(world.plugin, nullptr, nullptr, controls.data());
        for (uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(world.plugin, i);
            const bool isInput = lilv_port_is_a(world.plugin, port, inputPort);
            void* data = &controls[i];
            if (lilv_port_is_a(world.plugin, port, audioPort))
                data = audio[i % audio.size()].data();
            else if (lilv_port_is_a(world.plugin, port, atomPort))
                data = isInput ? static_cast<void*>(input.data()) : static_cast<void*>(output.data());
            lilv_instance_connect_port(instance, i, data);
        }
        lilv_node_free(inputPort);
        lilv_node_free(atomPort);
        lilv_node_free(audioPort);
        lilv_instance_activate(instance);
    }

    Values reported() const
    {
        auto& u = world.urids;
        const LV2_URID objectType = u.map(LV2_ATOM__Object);
        const LV2_URID setType = u.map(LV2_PATCH__Set);
        const LV2_URID propertyKey = u.map(LV2_PATCH__property);
        const LV2_URID valueKey = u.map(LV2_PATCH__value);
        const LV2_URID floatType = u.map(LV2_ATOM__Float);
        const LV2_URID uridType = u.map(LV2_ATOM__URID);

        Values result;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(output.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
        {
            if (event->body.type != objectType)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != setType)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, propertyKey, &property, valueKey, &value, 0);
            if (property == nullptr || property->type != uridType || value == nullptr || value->type != floatType)
                continue;
            const char* uri = u.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
            result[World::parameterId(uri != nullptr ? uri : "")] = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        }
        return result;
    }

    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& me = *static_cast<Instance*>(self);
        LilvNode* name = lilv_new_string(me.world.world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(me.world.plugin, name);
        lilv_node_free(name);
        if (port == nullptr)
            return nullptr;
        *size = sizeof(float);
        *type = me.world.urids.map(LV2_ATOM__Float);
        return &me.controls[lilv_port_get_index(me.world.plugin, port)];
    }

    static LV2_State_Status captureStored(LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                                          uint32_t)
    {
        auto& text = *static_cast<std::string*>(handle);
        text.assign(static_cast<const char*>(value), size > 0 ? size - 1 : 0);
        return LV2_STATE_SUCCESS;
    }

    World& world;
    LilvInstance* instance = nullptr;
    int32_t maxBlock = static_cast<int32_t>(blockSize);
    int32_t minBlock = 1;
    std::array<LV2_Options_Option, 3> options {};
    std::array<LV2_Feature, 4> features {};
    std::array<const LV2_Feature*, 5> featureList {};
    std::array<std::array<float, blockSize>, 2> audio {};
    std::vector<float> controls;
    // 8-byte aligned event buffers, as the atom sequence requires.
    std::array<uint64_t, 8192> input {};
    std::array<uint64_t, 8192> output {};
};

struct StateDeleter
{
    void operator()(LilvState* s) const { lilv_state_free(s); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

class Lv2Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(world.plugin, nullptr) << "no plug-in " << pluginUri << " in " << KELVATRO_LV2_BUNDLE;
        declared = world.declaredDefaults();
        ASSERT_FALSE(declared.empty());
    }

    // Runs the block that must report every declared parameter with the value
    // the instance plays, which is the value its saved state holds, and then a
    // block that must report nothing. Reporting adds no allocation and no lock
    // to the block. Returns the reported values.
    Values expectEveryValueReportedOnce(Instance& plugin, const Values& stored)
    {
        const Values reported = plugin.run();
        const RunCost reporting = plugin.lastRun;
        for (const auto& [id, unused] : declared)
        {
            EXPECT_EQ(reported.count(id), 1u) << id << " was not reported";
            EXPECT_EQ(stored.count(id), 1u) << id << " is not in the saved state";
            if (reported.count(id) == 1 && stored.count(id) == 1)
            {
                EXPECT_FLOAT_EQ(reported.at(id), stored.at(id)) << id;
            }
        }
        EXPECT_EQ(reported.size(), declared.size());

        EXPECT_TRUE(plugin.run().empty());
        EXPECT_EQ(reporting.heapCalls, 0);
        EXPECT_EQ(plugin.lastRun.heapCalls, 0);
        EXPECT_EQ(reporting.lockCalls, plugin.lastRun.lockCalls);
        EXPECT_GT(reporting.lockCalls, 0) << "the counters do not see into the plug-in";
        return reported;
    }

    World world;
    Values declared;
};

} // namespace

TEST_F(Lv2Host, FirstBlockReportsTheStartUpSoundNotTheDeclaredDefaults)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());

    const Values first = expectEveryValueReportedOnce(plugin, plugin.storedValues());

    // The start-up sound differs from the declared defaults, which stay as they
    // are: sounds that lack a value take the default.
    struct Case
    {
        const char* id;
        float declaredDefault;
        float startupValue;
    };
    const Case cases[] = {
        { "factory", 0.0f, static_cast<float>(startupSound) },
        { "bloom", 0.45f, 0.06f },
        { "acid", 0.0f, 1.0f },
        { "bendRange", 2.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(declared.at(c.id), c.declaredDefault) << c.id;
        ASSERT_EQ(first.count(c.id), 1u) << c.id;
        EXPECT_FLOAT_EQ(first.at(c.id), c.startupValue) << c.id;
    }
}

TEST_F(Lv2Host, RestoredStateIsReportedInFull)
{
    // A sound that differs from the start-up sound in a few values only: the
    // values a restore leaves unchanged must be reported as well.
    const Values edits = { { "bloom", 0.8f }, { "bendRange", 5.0f }, { "g3", 0.25f } };
    State saved;
    Values stored;
    {
        Instance source(world);
        ASSERT_TRUE(source.valid());
        source.run();
        source.run(edits);
        saved.reset(source.state());
        stored = source.storedValues();
    }
    ASSERT_NE(saved, nullptr);
    for (const auto& [id, value] : edits)
        EXPECT_FLOAT_EQ(stored.at(id), value) << id;

    // Hosts restore before the first block (a session opening) or later (a
    // preset or undo on a running instance).
    for (const bool runFirst : { false, true })
    {
        SCOPED_TRACE(runFirst ? "restored while running" : "restored before the first block");
        Instance plugin(world);
        ASSERT_TRUE(plugin.valid());
        if (runFirst)
            plugin.run();

        plugin.restore(saved.get());
        expectEveryValueReportedOnce(plugin, stored);
    }
}

// A preset chosen from the host's list (a factory sound, which the plug-in
// loads as a program change) is heard in the next block: every value that
// changed, each as it now plays.
TEST_F(Lv2Host, ChosenPresetIsReportedInFull)
{
    LilvNode* presetUri = lilv_new_uri(world.world, (std::string(pluginUri) + ":preset13").c_str());
    lilv_world_load_resource(world.world, presetUri);
    State preset(lilv_state_new_from_world(world.world, &world.urids.mapFeature, presetUri));
    lilv_node_free(presetUri);
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(lilv_state_get_label(preset.get()), "13 Bass & Growls: Gravity Teeth");

    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    const Values before = plugin.storedValues();
    plugin.restore(preset.get());
    const Values stored = plugin.storedValues();
    EXPECT_FLOAT_EQ(stored.at("factory"), 12.0f);

    const Values reported = plugin.run();
    EXPECT_EQ(plugin.lastRun.heapCalls, 0);
    int changed = 0;
    for (const auto& [id, value] : stored)
    {
        if (value != before.at(id))
        {
            ++changed;
            EXPECT_EQ(reported.count(id), 1u) << id << " changed and was not reported";
        }
        if (reported.count(id) == 1)
        {
            EXPECT_FLOAT_EQ(reported.at(id), value) << id;
        }
    }
    EXPECT_GE(changed, 20);
    EXPECT_TRUE(plugin.run().empty());
}

// A host that writes the factory index (its generic property view, say) gets
// that factory sound, and hears all of its values in the same block, without
// an allocation on the audio thread.
TEST_F(Lv2Host, WritingTheFactoryIndexLoadsThatSoundAndReportsItsValues)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    const Values startup = plugin.storedValues();

    const Values reported = plugin.run({ { "factory", 12.0f } });
    EXPECT_EQ(plugin.lastRun.heapCalls, 0);
    const Values loaded = plugin.storedValues();
    EXPECT_FLOAT_EQ(loaded.at("factory"), 12.0f);
    int changed = 0;
    for (const auto& [id, value] : loaded)
        changed += value != startup.at(id);
    EXPECT_GE(changed, 20) << "the values of the chosen sound, not only its index";

    EXPECT_EQ(reported.size(), declared.size());
    for (const auto& [id, value] : loaded)
    {
        ASSERT_EQ(reported.count(id), 1u) << id;
        EXPECT_FLOAT_EQ(reported.at(id), value) << id;
    }
    EXPECT_TRUE(plugin.run().empty());
}

// A host that asks (patch:Get, as Ardour does when it shows its controls) hears
// every value in the next block, whether or not anything changed.
TEST_F(Lv2Host, PatchGetIsAnsweredWithEveryValue)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    plugin.run({ { "matter", 0.2f } });
    ASSERT_TRUE(plugin.run().empty());

    const Values answered = plugin.run({}, true);
    EXPECT_EQ(plugin.lastRun.heapCalls, 0);
    const Values stored = plugin.storedValues();
    EXPECT_EQ(answered.size(), declared.size());
    for (const auto& [id, value] : stored)
    {
        ASSERT_EQ(answered.count(id), 1u) << id;
        EXPECT_FLOAT_EQ(answered.at(id), value) << id;
    }
    EXPECT_FLOAT_EQ(answered.at("matter"), 0.2f);
    EXPECT_TRUE(plugin.run().empty()) << "answered once";
}

// A damaged or hostile session's state string must neither crash the host
// nor change the sound: the restore is refused and the values stay.
TEST_F(Lv2Host, DamagedStateStringsAreRefusedAndTheSoundStays)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run({ { "matter", 0.2f }, { "bendRange", 7.0f } });
    const std::string good = plugin.storedText();
    const Values before = plugin.storedValues();
    const std::string body = good.substr(good.find('.'));

    const std::string damaged[] = {
        "-5" + body,                    // a negative size
        "-9223372036854775808" + body,  // the most negative one
        "99999999999" + body,           // more than the text holds
        std::to_string(body.size()) + body, // more bytes than the characters can carry
        "12" + body.substr(0, 1) + "!!!!", // characters that are not base64
        "",
        ".",
        "no size at all",
    };
    for (const auto& text : damaged)
    {
        SCOPED_TRACE(text.substr(0, 24));
        EXPECT_NE(plugin.restoreText(text), LV2_STATE_SUCCESS);
        plugin.run();
        EXPECT_EQ(plugin.storedValues(), before);
    }

    // The undamaged text still restores.
    Instance other(world);
    ASSERT_TRUE(other.valid());
    EXPECT_EQ(other.restoreText(good), LV2_STATE_SUCCESS);
    EXPECT_EQ(other.storedValues(), before);
}

// What a host offers for choices, switches and whole numbers: every label at
// the value that plays it, in the parameter's range and units, as the window
// names it; parameters in the table's order.
TEST_F(Lv2Host, DescriptionNamesEveryScalePointAsTheWindowDoes)
{
    LilvWorld* w = world.world;
    LilvNode* scalePoint = lilv_new_uri(w, LV2_CORE__scalePoint);
    LilvNode* minimum = lilv_new_uri(w, LV2_CORE__minimum);
    LilvNode* maximum = lilv_new_uri(w, LV2_CORE__maximum);
    LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
    LilvNode* value = lilv_new_uri(w, LILV_NS_RDF "value");

    int enumerations = 0;
    for (const kel::Parameter& p : kel::parameterTable)
    {
        SCOPED_TRACE(p.id);
        LilvNode* parameter = lilv_new_uri(w, (std::string(pluginUri) + ":" + p.id).c_str());
        LilvNode* low = lilv_world_get(w, parameter, minimum, nullptr);
        LilvNode* high = lilv_world_get(w, parameter, maximum, nullptr);
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        EXPECT_FLOAT_EQ(lilv_node_as_float(low), p.min);
        EXPECT_FLOAT_EQ(lilv_node_as_float(high), p.max);

        LilvNodes* points = lilv_world_find_nodes(w, parameter, scalePoint, nullptr);
        int count = 0;
        LILV_FOREACH(nodes, i, points)
        {
            const LilvNode* point = lilv_nodes_get(points, i);
            LilvNode* text = lilv_world_get(w, point, label, nullptr);
            LilvNode* number = lilv_world_get(w, point, value, nullptr);
            ASSERT_NE(text, nullptr);
            ASSERT_NE(number, nullptr);
            const float v = lilv_node_as_float(number);
            EXPECT_GE(v, p.min);
            EXPECT_LE(v, p.max);
            EXPECT_FLOAT_EQ(v, std::round(v)) << "a whole value";
            EXPECT_EQ(lilv_node_as_string(text), kel::valueText(p, v)) << "at " << v;
            lilv_node_free(text);
            lilv_node_free(number);
            ++count;
        }
        if (p.kind != kel::ParameterKind::real && p.max - p.min < 1000.0f)
        {
            EXPECT_EQ(count, static_cast<int>(p.max - p.min) + 1) << "every value named";
            ++enumerations;
        }
        lilv_nodes_free(points);
        lilv_node_free(low);
        lilv_node_free(high);
        lilv_node_free(parameter);
    }
    EXPECT_GE(enumerations, 8);
    for (LilvNode* n : { scalePoint, minimum, maximum, label, value })
        lilv_node_free(n);

    // The bundle's text: parameters in table order, no empty address.
    std::ifstream file(std::string(KELVATRO_LV2_BUNDLE) + "/dsp.ttl");
    const std::string ttl((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t last = 0;
    for (const kel::Parameter& p : kel::parameterTable)
    {
        const std::size_t at = ttl.find("\nplug:" + std::string(p.id) + "\n");
        ASSERT_NE(at, std::string::npos) << p.id;
        EXPECT_GT(at, last) << p.id << " out of the table's order";
        last = at;
    }
    EXPECT_EQ(ttl.find("<>"), std::string::npos);
}
