// Loads the built KELVATRO.lv2 bundle through lilv, as an LV2 host does, and
// checks what a host shows and sets: the automatable parameters' control ports
// (their description, what a written port value does, presets applied by port
// values, restored states, the plug-in's window writing the values it changes)
// and the "Factory sound" property, which the instance reports on its output
// port (patch:Set).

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
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdlib>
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

    // The declared properties with their declared defaults, by parameter id.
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

    // The control port of a parameter, or nullptr.
    const LilvPort* port(const std::string& id) const
    {
        LilvNode* symbol = lilv_new_string(world, id.c_str());
        const LilvPort* found = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        return found;
    }

    // The parameter ids that are control ports, in table order.
    std::vector<std::string> portIds() const
    {
        std::vector<std::string> ids;
        for (const kel::sound::Parameter& p : kel::sound::parameterTable)
            if (port(p.id) != nullptr)
                ids.emplace_back(p.id);
        return ids;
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

    // Restores a state as a host does: the plug-in's state, and with
    // `withPorts` the state's port values written to the ports.
    void restore(const LilvState* s, bool withPorts = false)
    {
        lilv_state_restore(s, instance, withPorts ? setPortValue : nullptr, this, 0, featureList.data());
    }

    LV2_Handle handle() const { return lilv_instance_get_handle(instance); }
    uint32_t indexOf(const std::string& id) const
    {
        const LilvPort* p = world.port(id);
        return p != nullptr ? lilv_port_get_index(world.plugin, p) : static_cast<uint32_t>(controls.size());
    }
    void setPortAt(uint32_t index, float value) { controls.at(index) = value; }

    // A control port's value as the host holds it, and the host writing one.
    float port(const std::string& id) const { return controls.at(indexOf(id)); }
    void setPort(const std::string& id, float value) { controls.at(indexOf(id)) = value; }
    void setPorts(const Values& values)
    {
        for (const auto& [id, value] : values)
            setPort(id, value);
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

    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& me = *static_cast<Instance*>(self);
        ASSERT_EQ(size, sizeof(float)) << symbol;
        ASSERT_EQ(type, me.world.urids.map(LV2_ATOM__Float)) << symbol;
        me.setPort(symbol, *static_cast<const float*>(value));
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

// The plug-in's window, opened for an instance as a host opens it (embedded in
// a window of the host's on the X display), with the host's side of the port
// protocol: the values the window writes to ports are recorded, and the host
// tells the window its port values.
class PluginWindow
{
public:
    PluginWindow(World& world, Instance& plugin) : plugin(plugin)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        // As a GTK host does: an X error is reported, not fatal.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
        XSync(display, False); // the plug-in's own connection must find it

        LilvUIs* uis = lilv_plugin_get_uis(world.plugin);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        library = dlopen(binary, RTLD_NOW);
        lilv_free(binary);
        lilv_uis_free(uis);
        const auto entry = library != nullptr
                               ? reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"))
                               : nullptr;
        descriptor = entry != nullptr ? entry(0) : nullptr;
        if (descriptor == nullptr)
            return;

        features = { {
            { LV2_URID__map, &world.urids.mapFeature },
            { LV2_INSTANCE_ACCESS_URI, plugin.handle() },
            { LV2_UI__parent, reinterpret_cast<void*>(parent) },
            { LV2_UI__idleInterface, nullptr },
        } };
        for (size_t i = 0; i < features.size(); ++i)
            featureList[i] = &features[i];
        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate(descriptor, pluginUri, KELVATRO_LV2_BUNDLE, &PluginWindow::write, this,
                                         &widget, featureList.data());
        if (handle != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~PluginWindow()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    bool valid() const { return handle != nullptr && idleInterface != nullptr; }

    // The host tells the window a port's value, as hosts do when the window
    // opens and whenever they change a port.
    void portEvent(uint32_t index, float value)
    {
        descriptor->port_event(handle, index, sizeof(float), 0, &value);
    }

    // One of the host's idle calls; returns the port values the window wrote,
    // which the host has applied to the instance's ports.
    std::map<uint32_t, float> idle()
    {
        written.clear();
        idleInterface->idle(handle);
        for (const auto& [index, value] : written)
            plugin.setPortAt(index, value);
        return written;
    }

private:
    static void write(LV2UI_Controller controller, uint32_t index, uint32_t size, uint32_t protocol,
                      const void* buffer)
    {
        auto& me = *static_cast<PluginWindow*>(controller);
        if (protocol == 0 && size == sizeof(float))
            me.written[index] = *static_cast<const float*>(buffer);
    }

    Instance& plugin;
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::array<LV2_Feature, 4> features {};
    std::array<const LV2_Feature*, 5> featureList {};
    std::map<uint32_t, float> written;
};

class Lv2Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(world.plugin, nullptr) << "no plug-in " << pluginUri << " in " << KELVATRO_LV2_BUNDLE;
        declared = world.declaredDefaults();
        ports = world.portIds();
        ASSERT_FALSE(ports.empty());
    }

    // Runs the block that must report every declared property with the value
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

    // Every control port's parameter plays `expected` (by id), as the saved
    // state holds it.
    void expectPlaying(Instance& plugin, const Values& expected)
    {
        const Values stored = plugin.storedValues();
        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ(stored.count(id), 1u) << id;
            EXPECT_FLOAT_EQ(stored.at(id), value) << id;
        }
    }

    // The values the host's control ports hold, by id.
    Values portValues(const Instance& plugin) const
    {
        Values result;
        for (const auto& id : ports)
            result[id] = plugin.port(id);
        return result;
    }

    World world;
    Values declared;
    std::vector<std::string> ports;
};

} // namespace

// A fresh instance plays the start-up sound, and its control ports start at
// that sound's values: a host's generic view shows what plays. The "Factory
// sound" is a property and is reported in the first block.
TEST_F(Lv2Host, FreshInstanceShowsTheStartUpSound)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());

    const Values first = expectEveryValueReportedOnce(plugin, plugin.storedValues());
    ASSERT_EQ(first.count("factory"), 1u);
    EXPECT_FLOAT_EQ(first.at("factory"), static_cast<float>(startupSound));
    EXPECT_FLOAT_EQ(declared.at("factory"), 0.0f);

    const Values stored = plugin.storedValues();
    for (const auto& id : ports)
    {
        ASSERT_EQ(stored.count(id), 1u) << id;
        EXPECT_FLOAT_EQ(plugin.port(id), stored.at(id)) << id;
    }
    // The start-up sound, not the parameters' own defaults.
    for (const auto& [id, value] : Values { { "bloom", 0.06f }, { "acid", 1.0f }, { "bendRange", 12.0f } })
        EXPECT_FLOAT_EQ(plugin.port(id), value) << id;
}

// A value the host writes to a control port plays from the next block, without
// an allocation; a port whose value did not change leaves its parameter to the
// plug-in (here a factory sound loaded through the property).
TEST_F(Lv2Host, WrittenPortValuesPlayAndUnchangedOnesDoNot)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();

    const Values written = { { "bloom", 0.3f }, { "chord", 2.0f }, { "acid", 0.0f }, { "bendRange", 7.0f },
                             { "tempo", 100.0f }, { "g3", 0.25f } };
    plugin.setPorts(written);
    plugin.run();
    EXPECT_EQ(plugin.lastRun.heapCalls, 0);
    expectPlaying(plugin, written);

    plugin.run({ { "factory", 12.0f } });
    const Values loaded = plugin.storedValues();
    EXPECT_FLOAT_EQ(loaded.at("factory"), 12.0f);
    EXPECT_NE(loaded.at("bloom"), 0.3f) << "the loaded sound's value";
    plugin.run();
    plugin.run();
    EXPECT_EQ(plugin.storedValues(), loaded) << "stale port values were applied again";

    plugin.setPort("bloom", 0.5f);
    plugin.run();
    expectPlaying(plugin, { { "bloom", 0.5f } });
}

// A restored state wins over the values the host's ports hold (kept from
// before, or never saved by an earlier version); a port written after that
// plays again.
TEST_F(Lv2Host, RestoredStateWinsOverStalePortValues)
{
    const Values edits = { { "bloom", 0.8f }, { "bendRange", 5.0f }, { "g3", 0.25f } };
    State saved;
    std::string savedText;
    Values stored;
    {
        Instance source(world);
        ASSERT_TRUE(source.valid());
        source.run();
        source.setPorts(edits);
        source.run();
        saved.reset(source.state());
        savedText = source.storedText();
        stored = source.storedValues();
    }
    ASSERT_NE(saved, nullptr);
    for (const auto& [id, value] : edits)
        EXPECT_FLOAT_EQ(stored.at(id), value) << id;

    const Values stale = { { "bloom", 0.1f }, { "bendRange", 2.0f }, { "g3", 0.9f }, { "matter", 0.05f } };
    struct Case
    {
        const char* name;
        bool runFirst; // restored on a running instance (a preset, undo) or before the first block
        bool stalePorts;
    };
    for (const Case c : { Case { "session opening", false, false }, Case { "running, stale ports", true, true },
                          Case { "opening, stale ports", false, true } })
    {
        SCOPED_TRACE(c.name);
        Instance plugin(world);
        ASSERT_TRUE(plugin.valid());
        if (c.stalePorts)
            plugin.setPorts(stale);
        if (c.runFirst)
            plugin.run();

        plugin.restore(saved.get());
        expectEveryValueReportedOnce(plugin, stored);
        EXPECT_EQ(plugin.storedValues(), stored);

        plugin.setPort("bloom", 0.33f);
        plugin.run();
        expectPlaying(plugin, { { "bloom", 0.33f }, { "bendRange", 5.0f } });
    }

    // A host that restores the state with its saved port values (which agree).
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    plugin.restore(saved.get(), true);
    plugin.run();
    EXPECT_EQ(plugin.storedValues(), stored);
    for (const auto& [id, value] : edits)
        EXPECT_FLOAT_EQ(plugin.port(id), value) << id;

    // The state string alone, as from a session saved before the ports.
    Instance old(world);
    ASSERT_TRUE(old.valid());
    old.setPorts(stale);
    ASSERT_EQ(old.restoreText(savedText), LV2_STATE_SUCCESS);
    old.run();
    EXPECT_EQ(old.storedValues(), stored);
}

// A preset chosen from the host's list carries the factory sound's values as
// port values (a host that applies presets by ports shows them) and loads the
// sound through its state; the output level is the user's and stays.
TEST_F(Lv2Host, ChosenPresetSetsItsPortValuesAndLoadsTheSound)
{
    LilvNode* presetUri = lilv_new_uri(world.world, (std::string(pluginUri) + ":preset13").c_str());
    lilv_world_load_resource(world.world, presetUri);
    State preset(lilv_state_new_from_world(world.world, &world.urids.mapFeature, presetUri));
    lilv_node_free(presetUri);
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(lilv_state_get_label(preset.get()), "13 Bass & Growls: Gravity Teeth");
    EXPECT_GE(lilv_state_get_num_properties(preset.get()), 1u);

    // Chosen on a fresh instance, and again after the user edited the sound it
    // loaded (the edits go, as the host's view shows).
    for (const bool editedFirst : { false, true })
    {
        SCOPED_TRACE(editedFirst ? "chosen again over edits" : "chosen once");
        Instance plugin(world);
        ASSERT_TRUE(plugin.valid());
        plugin.run();
        plugin.setPort("gain", 0.4f);
        plugin.run();
        const Values before = plugin.storedValues();
        if (editedFirst)
        {
            plugin.restore(preset.get(), true);
            plugin.run();
            plugin.setPorts({ { "bloom", 0.99f }, { "chord", 3.0f } });
            plugin.run();
        }

        plugin.restore(preset.get(), true);
        const Values reported = plugin.run();
        EXPECT_EQ(plugin.lastRun.heapCalls, 0);
        const Values stored = plugin.storedValues();
        EXPECT_FLOAT_EQ(stored.at("factory"), 12.0f);
        ASSERT_EQ(reported.count("factory"), editedFirst ? 0u : 1u);
        EXPECT_FLOAT_EQ(stored.at("gain"), 0.4f) << "the output level stays";
        EXPECT_FLOAT_EQ(plugin.port("gain"), 0.4f);

        int changed = 0;
        for (const auto& id : ports)
        {
            EXPECT_FLOAT_EQ(plugin.port(id), stored.at(id)) << id << ": the host shows what plays";
            changed += stored.at(id) != before.at(id);
        }
        EXPECT_GE(changed, 20);
    }
}

// A host that writes the factory index (its generic property view, say) gets
// that factory sound, without an allocation on the audio thread.
TEST_F(Lv2Host, WritingTheFactoryIndexLoadsThatSound)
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

    EXPECT_EQ(reported, (Values { { "factory", 12.0f } })) << "ports are not reported as properties";
    EXPECT_TRUE(plugin.run().empty());
}

// A host that asks (patch:Get, as Ardour does when it shows its controls) hears
// the property's value in the next block, whether or not anything changed.
TEST_F(Lv2Host, PatchGetIsAnsweredWithThePropertysValue)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    plugin.run({ { "factory", 3.0f } });
    ASSERT_TRUE(plugin.run().empty());

    const Values answered = plugin.run({}, true);
    EXPECT_EQ(plugin.lastRun.heapCalls, 0);
    EXPECT_EQ(answered, (Values { { "factory", 3.0f } }));
    EXPECT_TRUE(plugin.run().empty()) << "answered once";
}

// A damaged or hostile session's state string must neither crash the host
// nor change the sound: the restore is refused and the values stay.
TEST_F(Lv2Host, DamagedStateStringsAreRefusedAndTheSoundStays)
{
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    plugin.setPorts({ { "matter", 0.2f }, { "bendRange", 7.0f } });
    plugin.run();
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

// What a host shows: every automatable parameter a control port in the
// table's order, named by its id, in the parameter's range and units, its
// kind (switch, whole number, choice) declared, every label of a choice,
// switch or whole number at the value that plays it, as the window names it;
// the one that is not automatable a property with the same description.
TEST_F(Lv2Host, DescriptionShowsEveryParameterAsTheWindowDoes)
{
    LilvWorld* w = world.world;
    LilvNode* scalePoint = lilv_new_uri(w, LV2_CORE__scalePoint);
    LilvNode* minimum = lilv_new_uri(w, LV2_CORE__minimum);
    LilvNode* maximum = lilv_new_uri(w, LV2_CORE__maximum);
    LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
    LilvNode* value = lilv_new_uri(w, LILV_NS_RDF "value");
    LilvNode* controlPort = lilv_new_uri(w, LILV_URI_CONTROL_PORT);
    LilvNode* inputPort = lilv_new_uri(w, LILV_URI_INPUT_PORT);
    LilvNode* group = lilv_new_uri(w, "http://lv2plug.in/ns/ext/port-groups#group");
    LilvNode* toggled = lilv_new_uri(w, LV2_CORE__toggled);
    LilvNode* integer = lilv_new_uri(w, LV2_CORE__integer);
    LilvNode* enumeration = lilv_new_uri(w, LV2_CORE__enumeration);

    // A label → value table read from a port or a property.
    using Points = std::map<float, std::string>;
    int enumerations = 0;
    uint32_t lastIndex = 0;
    for (const kel::sound::Parameter& p : kel::sound::parameterTable)
    {
        SCOPED_TRACE(p.id);
        const LilvPort* port = world.port(p.id);
        ASSERT_EQ(port != nullptr, p.automatable);
        float low = 0.0f;
        float high = 0.0f;
        const auto takeRange = [&](LilvNode* lowNode, LilvNode* highNode) {
            EXPECT_NE(lowNode, nullptr);
            EXPECT_NE(highNode, nullptr);
            low = lowNode != nullptr ? lilv_node_as_float(lowNode) : std::nanf("");
            high = highNode != nullptr ? lilv_node_as_float(highNode) : std::nanf("");
            lilv_node_free(lowNode);
            lilv_node_free(highNode);
        };
        Points points;
        if (port != nullptr)
        {
            const uint32_t index = lilv_port_get_index(world.plugin, port);
            EXPECT_GT(index, lastIndex) << "out of the table's order";
            lastIndex = index;
            EXPECT_TRUE(lilv_port_is_a(world.plugin, port, controlPort));
            EXPECT_TRUE(lilv_port_is_a(world.plugin, port, inputPort));
            LilvNode* name = lilv_port_get_name(world.plugin, port);
            EXPECT_STREQ(lilv_node_as_string(name), p.name);
            lilv_node_free(name);
            LilvNodes* groups = lilv_port_get_value(world.plugin, port, group);
            EXPECT_EQ(lilv_nodes_size(groups), 1u);
            lilv_nodes_free(groups);

            EXPECT_EQ(lilv_port_has_property(world.plugin, port, toggled), p.kind == kel::sound::ParameterKind::toggle);
            EXPECT_EQ(lilv_port_has_property(world.plugin, port, integer),
                      p.kind == kel::sound::ParameterKind::whole || p.kind == kel::sound::ParameterKind::choice);
            EXPECT_EQ(lilv_port_has_property(world.plugin, port, enumeration), p.kind == kel::sound::ParameterKind::choice);

            LilvNode* lowNode = nullptr;
            LilvNode* highNode = nullptr;
            lilv_port_get_range(world.plugin, port, nullptr, &lowNode, &highNode);
            takeRange(lowNode, highNode);

            LilvScalePoints* scale = lilv_port_get_scale_points(world.plugin, port);
            LILV_FOREACH(scale_points, i, scale)
            {
                const LilvScalePoint* point = lilv_scale_points_get(scale, i);
                points[lilv_node_as_float(lilv_scale_point_get_value(point))]
                    = lilv_node_as_string(lilv_scale_point_get_label(point));
            }
            lilv_scale_points_free(scale);
        }
        else
        {
            LilvNode* parameter = lilv_new_uri(w, (std::string(pluginUri) + ":" + p.id).c_str());
            takeRange(lilv_world_get(w, parameter, minimum, nullptr), lilv_world_get(w, parameter, maximum, nullptr));

            LilvNodes* found = lilv_world_find_nodes(w, parameter, scalePoint, nullptr);
            LILV_FOREACH(nodes, i, found)
            {
                const LilvNode* point = lilv_nodes_get(found, i);
                LilvNode* text = lilv_world_get(w, point, label, nullptr);
                LilvNode* number = lilv_world_get(w, point, value, nullptr);
                ASSERT_NE(text, nullptr);
                ASSERT_NE(number, nullptr);
                points[lilv_node_as_float(number)] = lilv_node_as_string(text);
                lilv_node_free(text);
                lilv_node_free(number);
            }
            lilv_nodes_free(found);
            lilv_node_free(parameter);
        }
        EXPECT_FLOAT_EQ(low, p.min);
        EXPECT_FLOAT_EQ(high, p.max);

        for (const auto& [v, text] : points)
        {
            EXPECT_GE(v, p.min);
            EXPECT_LE(v, p.max);
            EXPECT_FLOAT_EQ(v, std::round(v)) << "a whole value";
            EXPECT_EQ(text, kel::sound::valueText(p, v)) << "at " << v;
        }
        if (p.kind != kel::sound::ParameterKind::real && p.max - p.min < 1000.0f)
        {
            EXPECT_EQ(points.size(), static_cast<std::size_t>(p.max - p.min) + 1) << "every value named";
            ++enumerations;
        }
    }
    EXPECT_GE(enumerations, 8);
    for (LilvNode* n : { scalePoint, minimum, maximum, label, value, controlPort, inputPort, group, toggled, integer,
                         enumeration })
        lilv_node_free(n);

    // No empty address in the bundle's text.
    std::ifstream file(std::string(KELVATRO_LV2_BUNDLE) + "/dsp.ttl");
    const std::string ttl((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ttl.find("<>"), std::string::npos);
}

// While the plug-in's window is open, the values the plug-in changes itself
// (here a factory sound loaded by a host's property write, and a restored
// state) are written to their ports, so that the host's view follows, and
// applying them changes nothing; a value the host set itself is not written
// back.
TEST_F(Lv2Host, OpenWindowWritesTheValuesThePlugInChangesToThePorts)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "the window needs an X display";
    Instance plugin(world);
    ASSERT_TRUE(plugin.valid());
    plugin.run();
    PluginWindow window(world, plugin);
    ASSERT_TRUE(window.valid());
    for (const auto& id : ports)
        window.portEvent(plugin.indexOf(id), plugin.port(id));

    // The window's writes, by id.
    const auto byId = [&](const std::map<uint32_t, float>& written) {
        Values result;
        for (const auto& id : ports)
            if (written.count(plugin.indexOf(id)) == 1)
                result[id] = written.at(plugin.indexOf(id));
        return result;
    };
    EXPECT_TRUE(window.idle().empty()) << "the host shows the values already";

    plugin.run({ { "factory", 12.0f } });
    const Values loaded = plugin.storedValues();
    const Values written = byId(window.idle());
    EXPECT_GE(written.size(), 20u);
    for (const auto& [id, value] : written)
        EXPECT_FLOAT_EQ(value, loaded.at(id)) << id;
    EXPECT_EQ(portValues(plugin), [&] {
        Values shown;
        for (const auto& id : ports)
            shown[id] = loaded.at(id);
        return shown;
    }()) << "the host's ports show every value that plays";
    plugin.run();
    plugin.run();
    EXPECT_EQ(plugin.storedValues(), loaded) << "the written values changed the sound";
    EXPECT_TRUE(window.idle().empty());

    // The host's own change (automation, its generic view) reaches the window
    // as a port event and is not written back.
    plugin.setPort("bloom", 0.3f);
    window.portEvent(plugin.indexOf("bloom"), 0.3f);
    plugin.run();
    EXPECT_EQ(byId(window.idle()), Values {});
    expectPlaying(plugin, { { "bloom", 0.3f } });

    // A restored state over stale port values: the window writes its values.
    Instance source(world);
    ASSERT_TRUE(source.valid());
    source.run();
    source.setPorts({ { "matter", 0.9f }, { "g5", 0.5f } });
    source.run();
    ASSERT_EQ(plugin.restoreText(source.storedText()), LV2_STATE_SUCCESS);
    plugin.run();
    const Values restored = byId(window.idle());
    EXPECT_FLOAT_EQ(restored.count("matter") == 1 ? restored.at("matter") : -1.0f, 0.9f);
    EXPECT_FLOAT_EQ(restored.count("g5") == 1 ? restored.at("g5") : -1.0f, 0.5f);
    plugin.run();
    EXPECT_EQ(plugin.storedValues(), source.storedValues());
}
