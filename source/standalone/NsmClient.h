#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <lo/lo.h>
#include <memory>

namespace kelstandalone
{

// The program's side of the NSM session protocol over OSC: it announces
// itself to the server named by NSM_URL, answers open and save, and tells the
// server whether the session is dirty and whether the window shows. The
// server's messages arrive on liblo's thread and are handed to the message
// thread; every reply is sent from the announcing socket, as the server
// expects.
class NsmClient
{
public:
    struct Handlers
    {
        // A session to open: its folder, the name to show, the client id to
        // use as the JACK and ALSA client name. Returns an error, or empty.
        std::function<juce::String(const juce::String& path, const juce::String& displayName, const juce::String& clientId)> open;
        // Writes the state under the opened path. Returns an error, or empty.
        std::function<juce::String()> save;
        std::function<void(bool shown)> showGui;
    };

    static constexpr const char* capabilities = ":switch:dirty:optional-gui:";

    // Nothing when `url` is empty or not an OSC address.
    static std::unique_ptr<NsmClient> connect(const juce::String& url, Handlers handlers);
    ~NsmClient();

    void announce(const juce::String& applicationName, const juce::String& executable);
    void setDirty(bool dirty);
    void setGuiShown(bool shown);
    bool isOpen() const noexcept { return opened; }
    // The server answered the announce: welcomed, or refused (or nothing yet).
    enum class Welcome { waiting, welcomed, refused };
    Welcome welcome() const noexcept { return welcomeState; }

private:
    NsmClient(lo_address server, lo_server_thread thread, Handlers handlers);
    static int receive(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self);
    void handle(const juce::String& path, const juce::StringArray& args);
    void reply(const juce::String& to, const juce::String& error);
    void send(const char* path);

    lo_address server;
    lo_server_thread thread;
    Handlers handlers;
    bool opened = false;
    Welcome welcomeState = Welcome::waiting;
    int dirtySent = -1;
    int guiSent = -1;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace kelstandalone
