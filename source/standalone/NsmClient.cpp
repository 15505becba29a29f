#include "NsmClient.h"

#include <unistd.h>

namespace kelstandalone
{
namespace
{
constexpr int apiMajor = 1;
constexpr int apiMinor = 2;
constexpr int errorGeneral = -1;
} // namespace

std::unique_ptr<NsmClient> NsmClient::connect(const juce::String& url, Handlers handlers)
{
    if (url.isEmpty())
        return {};
    lo_address server = lo_address_new_from_url(url.toRawUTF8());
    if (server == nullptr)
        return {};
    lo_server_thread thread = lo_server_thread_new_with_proto(nullptr, lo_address_get_protocol(server), nullptr);
    if (thread == nullptr)
    {
        lo_address_free(server);
        return {};
    }
    std::unique_ptr<NsmClient> client(new NsmClient(server, thread, std::move(handlers)));
    lo_server_thread_add_method(thread, nullptr, nullptr, &NsmClient::receive, client.get());
    lo_server_thread_start(thread);
    return client;
}

NsmClient::NsmClient(lo_address s, lo_server_thread t, Handlers h) : server(s), thread(t), handlers(std::move(h)) {}

NsmClient::~NsmClient()
{
    *alive = false;
    lo_server_thread_stop(thread);
    lo_server_thread_free(thread);
    lo_address_free(server);
}

void NsmClient::announce(const juce::String& applicationName, const juce::String& executable)
{
    lo_send_from(server, lo_server_thread_get_server(thread), LO_TT_IMMEDIATE, "/nsm/server/announce", "sssiii",
                 applicationName.toRawUTF8(), capabilities, executable.toRawUTF8(), apiMajor, apiMinor, (int) getpid());
}

int NsmClient::receive(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self)
{
    // liblo's thread: the strings are copied and the work done on the message thread.
    juce::StringArray args;
    for (int i = 0; i < argc; ++i)
        args.add(types[i] == 's' ? juce::String::fromUTF8(&argv[i]->s)
                 : types[i] == 'i' ? juce::String(argv[i]->i)
                                   : juce::String());
    auto* client = static_cast<NsmClient*>(self);
    juce::MessageManager::callAsync([client, alive = client->alive, p = juce::String(path), args]
    {
        if (*alive)
            client->handle(p, args);
    });
    return 0;
}

void NsmClient::handle(const juce::String& path, const juce::StringArray& args)
{
    if ((path == "/reply" || path == "/error") && args.size() >= 1 && args[0] == "/nsm/server/announce")
        welcomeState = path == "/reply" ? Welcome::welcomed : Welcome::refused;
    else if (path == "/nsm/client/open" && args.size() >= 3)
    {
        const auto error = handlers.open ? handlers.open(args[0], args[1], args[2]) : juce::String();
        opened = opened || error.isEmpty();
        dirtySent = -1;
        reply(path, error);
    }
    else if (path == "/nsm/client/save")
    {
        const auto error = handlers.save ? handlers.save() : juce::String();
        reply(path, error);
    }
    else if (path == "/nsm/client/show_optional_gui" || path == "/nsm/client/hide_optional_gui")
    {
        const bool shown = path == "/nsm/client/show_optional_gui";
        if (handlers.showGui)
            handlers.showGui(shown);
    }
}

void NsmClient::reply(const juce::String& to, const juce::String& error)
{
    auto* socket = lo_server_thread_get_server(thread);
    if (error.isEmpty())
        lo_send_from(server, socket, LO_TT_IMMEDIATE, "/reply", "ss", to.toRawUTF8(), "OK");
    else
        lo_send_from(server, socket, LO_TT_IMMEDIATE, "/error", "sis", to.toRawUTF8(), errorGeneral, error.toRawUTF8());
}

void NsmClient::send(const char* path)
{
    lo_send_from(server, lo_server_thread_get_server(thread), LO_TT_IMMEDIATE, path, "");
}

void NsmClient::setDirty(bool dirty)
{
    if (! opened || dirtySent == (int) dirty)
        return;
    dirtySent = (int) dirty;
    send(dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean");
}

void NsmClient::setGuiShown(bool shown)
{
    if (guiSent == (int) shown)
        return;
    guiSent = (int) shown;
    send(shown ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden");
}

} // namespace kelstandalone
