// The renderer given files that are not what they seem: outputs that are
// inputs, devices, pipes and links; inputs that never end or never open; a
// signal in the middle; a MIDI file of a million held notes.

#include "render_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace rendertest;

namespace
{

// The block stays empty when the file cannot be read.
juce::MemoryBlock contentsOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data;
}

// Returns 0 when the path does not exist, so the S_IS checks are simply false instead of failing.
// With followLinks false, a symbolic link reports its own type.
mode_t modeOf(const juce::File& file, bool followLinks = true)
{
    struct stat info {};
    const auto* path = file.getFullPathName().toRawUTF8();
    if ((followLinks ? ::stat(path, &info) : ::lstat(path, &info)) != 0)
        return 0;
    return info.st_mode;
}

// Every file in the directory, hidden ones included.
juce::StringArray namesIn(const juce::File& dir)
{
    // sort(false) sorts case-sensitively, so the list compares stably against literal arrays.
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

// Creates a named pipe that only the owner can read and write. Returns false if the name already
// exists.
bool makeFifo(const juce::File& file)
{
    return ::mkfifo(file.getFullPathName().toRawUTF8(), 0600) == 0;
}

// The program started in the background, for a signal.
struct Background
{
    // The child builds argv with the program path first. It sends stdout and stderr to /dev/null,
    // changes into dir, then execs. If chdir or exec fails it exits with 127. If fork fails, pid
    // stays -1, which the tests check for.
    Background(const juce::StringArray& args, const juce::File& dir)
    {
        pid = ::fork();
        if (pid == 0)
        {
            std::vector<std::string> words { KELVATRO_RENDER_PROGRAM };
            for (const auto& a : args)
                words.push_back(a.toStdString());
            std::vector<char*> argv;
            for (auto& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            if (::chdir(dir.getFullPathName().toRawUTF8()) == 0)
                ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    // The exit status, or -1 when it did not end within the time.
    int wait(double seconds)
    {
        // Polls every 10 ms without blocking. Death by a signal is reported as 256 plus the signal
        // number, so it cannot be confused with an exit code of 0 to 255.
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        int status = 0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                // Once the child is reaped, the pid is cleared so the destructor neither kills nor
                // reaps it again.
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
            }
            juce::Thread::sleep(10);
        }
        return -1;
    }

    // A failed ASSERT leaves the scope early. This kills and reaps the child so that a 600 s
    // render does not outlive the test.
    ~Background()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
};

// A MIDI file of `notes` note ons at tick 0, never released, the keys going
// round all 128 (so that each key is struck again while it sounds).
juce::MemoryBlock heldNotes(int notes)
{
    // The first event carries the note-on status. Every later note omits it (running status) and
    // takes three bytes. The track is therefore 4 + 3 × (notes − 1) + 4 bytes: 3,000,005 for a
    // million notes. Key i % 128 wraps, so note 128 strikes key 0 again.
    juce::MemoryOutputStream track;
    track.write("\x00\x90\x00\x64", 4);
    for (int i = 1; i < notes; ++i) // running status: delta 0, key, velocity
    {
        track.writeByte(0);
        track.writeByte((char) (i % 128));
        track.writeByte(100);
    }
    track.write("\x00\xff\x2f\x00", 4);
    juce::MemoryOutputStream file;
    file.write("MThd", 4);
    // Header: 6 bytes long, format 0, one track, 480 ticks per quarter note.
    file.writeIntBigEndian(6);
    file.writeShortBigEndian(0);
    file.writeShortBigEndian(1);
    file.writeShortBigEndian(480);
    file.write("MTrk", 4);
    // The track length can only be written once the whole body has been built.
    file.writeIntBigEndian((int) track.getDataSize());
    file << track.getMemoryBlock();
    return file.getMemoryBlock();
}

} // namespace

// The same input is named as the output in five ways: by "./", by a hard link, by a symbolic link,
// by a path through the parent folder, and by an absolute path. Each time, the render must end
// with exit code 2, leave args[1] unchanged, and leave the folder with the same entries.
TEST(RenderHostile, AnOutputThatIsAnInputIsRefusedHoweverItIsNamed)
{
    Scratch s;
    writeOneNote(s.dir.getChildFile("note.mid"));
    // A copy without an extension, so the name alone says nothing about the contents.
    s.dir.getChildFile("note.mid").copyFileTo(s.dir.getChildFile("song"));
    ASSERT_EQ(::link(s.dir.getChildFile("note.mid").getFullPathName().toRawUTF8(),
                     s.dir.getChildFile("hard.wav").getFullPathName().toRawUTF8()),
              0);
    ASSERT_TRUE(s.dir.getChildFile("note.mid").createSymbolicLink(s.dir.getChildFile("link.wav"), true));
    juce::MemoryBlock state;
    // state.wav and mine.wav end in .wav but hold no WAV data, so the refusal cannot depend on the
    // extension.
    state.append("VC2!", 4);
    s.dir.getChildFile("state.wav").replaceWithData(state.getData(), state.getSize());
    s.dir.getChildFile("mine.wav").replaceWithText("<KELVATRO_V1/>");

    // Leads out to the parent folder and back in: a different text for the same folder.
    const juce::String up = "../" + s.dir.getFileName() + "/";
    const juce::StringArray cases[] = {
        { "--midi", "song", "-o", "./song" },
        { "--midi", "note.mid", "-o", "hard.wav" },
        { "--midi", "note.mid", "-o", "link.wav" },
        { "--midi", "note.mid", "--sound", "mine.wav", "-o", up + "mine.wav" },
        { "--state", "state.wav", "-o", s.dir.getChildFile("state.wav").getFullPathName() },
    };
    for (const auto& args : cases)
    {
        const auto before = namesIn(s.dir);
        const auto input = s.dir.getChildFile(args[1]);
        const auto kept = contentsOf(input);
        const auto run = runProgram(args, s.dir);
        EXPECT_EQ(run.exitCode, 2) << args.joinIntoString(" ") << ": " << run.output;
        // In every case, the element four from the end is the option that named the clashing input
        // (--midi, --sound or --state). The message must name that option.
        EXPECT_TRUE(run.output.contains(": is the same file as " + args[args.size() - 4] + " "))
            << args.joinIntoString(" ") << ": " << run.output;
        EXPECT_TRUE(contentsOf(input) == kept) << args.joinIntoString(" ");
        EXPECT_EQ(namesIn(s.dir), before) << args.joinIntoString(" ");
    }
    // The link itself must survive, not be replaced by a regular file.
    EXPECT_TRUE(s.dir.getChildFile("link.wav").isSymbolicLink());
}

TEST(RenderHostile, DevicesAndPipesAreWrittenDirectlyNeverReplaced)
{
    Scratch s;
    writeOneNote(s.dir.getChildFile("note.mid"));
    const auto fifo = s.dir.getChildFile("pipe");
    ASSERT_TRUE(makeFifo(fifo));

    const auto toNull = runProgram({ "--midi", "note.mid", "-o", "/dev/null" }, s.dir);
    EXPECT_EQ(toNull.exitCode, 0) << toNull.output;
    // Writing to /dev/null must not replace the device with a file.
    EXPECT_TRUE(S_ISCHR(modeOf(juce::File("/dev/null"))));

    const auto toFull = runProgram({ "--midi", "note.mid", "-o", "/dev/full" }, s.dir);
    // /dev/full fails every write with "No space left on device". The render must report that as
    // exit code 1, with the system's message last.
    EXPECT_EQ(toFull.exitCode, 1) << toFull.output;
    EXPECT_TRUE(toFull.output.trimEnd().endsWith("/dev/full: writing failed (No space left on device)"))
        << toFull.output;
    EXPECT_TRUE(S_ISCHR(modeOf(juce::File("/dev/full"))));

    // Nobody reads the pipe: refused at once instead of waiting for a reader.
    const auto unread = runProgram({ "--midi", "note.mid", "-o", "pipe" }, s.dir);
    EXPECT_EQ(unread.exitCode, 1) << unread.output;
    EXPECT_TRUE(unread.output.contains("pipe: a named pipe that no program reads from")) << unread.output;

    // Read by another program, the pipe carries a whole WAV file whose header
    // states its length before the samples are known.
    juce::MemoryBlock received;
    // Opening the pipe for reading blocks until the renderer opens it for writing. Reading then
    // runs until the renderer closes it.
    std::thread reader([&] {
        const int fd = ::open(fifo.getFullPathName().toRawUTF8(), O_RDONLY);
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            received.append(chunk, (size_t) n);
        ::close(fd);
    });
    // Gives the thread time to block in open, so that a reader is present when the renderer checks
    // the pipe.
    juce::Thread::sleep(100);
    const auto piped = runProgram({ "--midi", "note.mid", "--tail", "0.25", "-q", "-o", "pipe" }, s.dir);
    reader.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.output;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> wavReader(
        wav.createReaderFor(new juce::MemoryInputStream(received, false), true));
    ASSERT_NE(wavReader, nullptr);
    EXPECT_EQ(wavReader->lengthInSamples, 48000);
    // 48000 frames at 6 bytes each, after a 104-byte header. The header on a pipe must already
    // state this length.
    EXPECT_EQ((juce::int64) received.getSize(), 104 + 48000 * 2 * 3);

    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    // Only the input and the pipe remain: no temporary file was created beside the pipe.
    EXPECT_EQ(namesIn(s.dir), juce::StringArray({ "note.mid", "pipe" }));
}

TEST(RenderHostile, ALinkedOutputIsWrittenThroughToTheFileItNames)
{
    Scratch s;
    writeOneNote(s.dir.getChildFile("note.mid"));
    const auto folder = s.dir.getChildFile("renders");
    ASSERT_TRUE(folder.createDirectory());
    const auto real = folder.getChildFile("real.wav");
    const auto link = s.dir.getChildFile("link.wav");
    ASSERT_EQ(::symlink("renders/real.wav", link.getFullPathName().toRawUTF8()), 0); // dangling at first

    const auto first = runProgram({ "--midi", "note.mid", "--tail", "0.1", "-q", "-o", "link.wav" }, s.dir);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(link.isSymbolicLink());
    // With tail 0.1 the render has 40800 frames. Raising the tail to 0.2 below adds 0.1 s × 48000
    // = 4800 frames, for 45600.
    EXPECT_EQ(readWav(real).getNumSamples(), 40800);

    // A file the user keeps private stays private when it is rendered again.
    ASSERT_EQ(::chmod(real.getFullPathName().toRawUTF8(), 0600), 0);
    const auto again = runProgram({ "--midi", "note.mid", "--tail", "0.2", "-q", "-o", "link.wav" }, s.dir);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(readWav(real).getNumSamples(), 45600);
    // Rendering again must keep the owner-only permissions of the file behind the link.
    EXPECT_EQ(modeOf(real) & 0777, 0600u);
    EXPECT_EQ(namesIn(folder), juce::StringArray({ "real.wav" })) << "no temporary file stays behind";
}

// Each input is a named pipe, a device or a directory. Each must be refused with exit code 3, and
// x.wav must never be created.
TEST(RenderHostile, InputsThatAreNotRegularFilesAreRefusedAtOnce)
{
    Scratch s;
    ASSERT_TRUE(makeFifo(s.dir.getChildFile("pipe")));
    ASSERT_TRUE(makeFifo(s.dir.getChildFile("pipe.kelvatro")));
    ASSERT_TRUE(s.dir.getChildFile("folder.mid").createDirectory());

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    const Case cases[] = {
        { { "--midi", "pipe" }, "pipe: is a named pipe, not a regular file" },
        { { "--sound", "pipe.kelvatro" }, "pipe.kelvatro: is a named pipe, not a regular file" },
        { { "--state", "pipe" }, "pipe: is a named pipe, not a regular file" },
        { { "--state", "/dev/zero" }, "/dev/zero: is a character device, not a regular file" },
        { { "--midi", "/dev/stdin" }, "/dev/stdin: is a " },
        { { "--midi", "folder.mid" }, "folder.mid: is a directory" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray({ "-o", "x.wav" });
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto run = runProgram(args, s.dir);
        // Opening a named pipe with no writer blocks indefinitely, so a renderer that opened
        // before checking the file type would hang here.
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << args.joinIntoString(" ");
        EXPECT_EQ(run.exitCode, 3) << args.joinIntoString(" ") << ": " << run.output;
        EXPECT_TRUE(run.output.contains(c.message)) << args.joinIntoString(" ") << ": " << run.output;
        EXPECT_FALSE(s.dir.getChildFile("x.wav").exists());
    }
}

TEST(RenderHostile, ASignalEndsTheRenderAndTakesItsTemporaryFileAlong)
{
    for (const int signalNumber : { SIGTERM, SIGINT })
    {
        Scratch s;
        // The 600 s tail keeps the render running long after the signal is sent.
        Background render({ "--tail", "600", "-o", "long.wav" }, s.dir);
        ASSERT_GT(render.pid, 0);

        // The render has begun once its hidden temporary file is there.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 30000.0;
        while (namesIn(s.dir).isEmpty() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep(10);
        const auto during = namesIn(s.dir);
        // Exactly one entry, the hidden temporary file, proves the render is in progress and has
        // not yet written long.wav.
        ASSERT_EQ(during.size(), 1);
        EXPECT_TRUE(during[0].startsWith(".long.wav.")) << during[0];

        ::kill(render.pid, signalNumber);
        // 128 plus the signal number means the program caught the signal and exited itself. Being
        // killed outright would give 256 plus the number from wait.
        EXPECT_EQ(render.wait(10.0), 128 + signalNumber);
        EXPECT_TRUE(namesIn(s.dir).isEmpty()) << namesIn(s.dir).joinIntoString(", ");
    }

    // Early on, while a large MIDI file is read, a signal ends the program as well.
    Scratch s;
    // A file of about 3 MB, so after 150 ms the program is still reading it.
    const auto file = heldNotes(1000000);
    ASSERT_TRUE(s.dir.getChildFile("held.mid").replaceWithData(file.getData(), file.getSize()));
    Background render({ "--midi", "held.mid", "-o", "held.wav" }, s.dir);
    juce::Thread::sleep(150);
    ::kill(render.pid, SIGTERM);
    EXPECT_EQ(render.wait(10.0), 128 + SIGTERM);
    // held.wav never appeared, and nothing but the input is left.
    EXPECT_EQ(namesIn(s.dir), juce::StringArray({ "held.mid" }));
}

// Reading the notes, pairing them and handing them to the instrument in one
// block take time in proportion to their number (a million render in about a
// second in a release build). Compared as a ratio, the check holds in
// sanitizer builds too: eight times the notes take about eight times as long,
// where time growing with their square would take sixty-four.
TEST(RenderHostile, NotesStruckAtOneTickAndNeverReleasedTakeTimeInProportion)
{
    Scratch s;
    // Writes a held-note file and renders it with a 0.01 s tail into /dev/null. Returns the wall
    // time of the whole run.
    auto secondsFor = [&](int notes) {
        const auto name = "held-" + juce::String(notes) + ".mid";
        const auto file = heldNotes(notes);
        EXPECT_TRUE(s.dir.getChildFile(name).replaceWithData(file.getData(), file.getSize()));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto run = runProgram({ "--midi", name, "--tail", "0.01", "-q", "-o", "/dev/null" }, s.dir);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    };
    const double few = secondsFor(50000);
    const double many = secondsFor(400000);
    // The limit of 20 lies between 8 (linear) and 64 (quadratic). Fixed start-up time is part of
    // both runs, which only pulls the ratio below 8.
    EXPECT_LT(many, 20.0 * few) << "50,000 notes: " << few << " s; 400,000 notes: " << many << " s";
}

TEST(RenderHostile, WavHeadersReadWithoutAWarningByOtherReaders)
{
    Scratch s;
    writeOneNote(s.dir.getChildFile("note.mid"));
    const char* const tools[] = { "/usr/bin/sndfile-info", "/usr/bin/soxi" };
    for (const auto* tool : tools)
        if (!juce::File(tool).existsAsFile())
            GTEST_SKIP() << tool << " is not installed (packages sndfile-programs and sox)";

    for (const auto* bits : { "16", "24", "32" })
        for (const bool mono : { false, true })
        {
            // Three sample sizes, each in stereo and mono: six files, each read by both tools.
            juce::StringArray args { "--midi", "note.mid", "--tail", "0.2", "--rate", "8000",
                                     "--bits", bits, "-q", "-o", "out.wav" };
            if (mono)
                args.add("--mono");
            ASSERT_EQ(runProgram(args, s.dir).exitCode, 0);
            for (const auto* tool : tools)
            {
                juce::ChildProcess reader;
                ASSERT_TRUE(reader.start(juce::StringArray { tool, s.dir.getChildFile("out.wav").getFullPathName() },
                                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
                const auto text = reader.readAllProcessOutput();
                const auto what = juce::String(tool) + " on " + bits + "-bit " + (mono ? "mono" : "stereo");
                EXPECT_EQ(reader.getExitCode(), 0u) << what << ":\n" << text;
                // Any mention of a warning, a line of asterisks or "should" in the tool output
                // counts as a complaint about the header.
                EXPECT_FALSE(text.containsIgnoreCase("warn") || text.contains("****") || text.contains("should"))
                    << what << ":\n" << text;
                // 0.95 s at 8000 Hz is 7600 frames. That is the same 0.95 s as the 45600 frames at
                // 48000 Hz that the one-note render gives with a 0.2 s tail.
                EXPECT_TRUE(text.contains("7600")) << what << " reads 7,600 frames:\n" << text;
            }
        }
}
