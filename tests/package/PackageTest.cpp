// The release packages as users get them: the Debian package checked by Debian's own tools,
// installed and removed in a scratch root, and both packages' contents used on their own, away
// from the build tree. The packages are made (cpack) and unpacked by the test run before these
// run; see tests/CMakeLists.txt. They are this build's processor's (MORVELT_PROCESSOR): x86-64,
// or 64-bit Arm from the cross build, whose programs run under the emulator.

#include "../RunProgram.h"
#include "../host/GoldenRender.h"
#include "../host/WavFile.h"
#include "FactoryPresets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

namespace
{
const juce::File packages (MORVELT_PACKAGES_DIR);
const juce::File unpacked (MORVELT_UNPACKED_DIR);
const juce::String version (MORVELT_VERSION);
const juce::String processor (MORVELT_PROCESSOR);

// How each tool names a processor the packages are made for.
struct Architecture
{
    const char* processor;      // GNU, as in the tarball's name and the VST3 bundle's folder
    const char* debian;         // the Debian package's Architecture
    const char* multiarch;      // where Debian keeps its libraries
    const char* fileSays;       // in file's description of an ELF file
    const char* readelfMachine; // readelf's Machine
};

const Architecture architectures[]{
    { "x86_64", "amd64", "x86_64-linux-gnu", "x86-64", "Advanced Micro Devices X86-64" },
    { "aarch64", "arm64", "aarch64-linux-gnu", "ARM aarch64", "AArch64" },
};

const Architecture& architectureOf (const juce::String& name)
{
    for (const auto& architecture : architectures)
        if (name == architecture.processor || name == architecture.debian)
            return architecture;
    throw std::runtime_error ("no such architecture: " + name.toStdString());
}

const Architecture& built = architectureOf (processor);

juce::File debianPackage()
{
    return packages.getChildFile ("morvelt_" + version + "_" + built.debian + ".deb");
}

// The unpacked trees: the Debian package's root, and the tarball's one folder.
juce::File debianRoot()
{
    return unpacked.getChildFile ("deb");
}

juce::File tarballRoot()
{
    return unpacked.getChildFile ("tarball/morvelt-" + version + "-linux-" + processor);
}

struct CommandResult
{
    int exitCode;
    juce::String output;
};

// Standard output alone unless told otherwise: most commands here print what is parsed there.
CommandResult run (const juce::StringArray& command, int streams = juce::ChildProcess::wantStdOut)
{
    const auto result = morvelt::test::runProgram (command, 120000, streams);
    return { result.exitCode, result.output };
}

juce::StringArray lines (const juce::String& text)
{
    auto result = juce::StringArray::fromLines (text.trimEnd());
    result.removeEmptyStrings();
    return result;
}

// Every regular file under a folder, by its path relative to the folder, with its permissions.
std::map<std::string, std::string> filesUnder (const juce::File& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (root).toStdString()] =
            (std::filesystem::status (entry.getFile().getFullPathName().toStdString()).permissions() &
             std::filesystem::perms::owner_exec) != std::filesystem::perms::none
                ? "executable"
                : "data";
    return files;
}

// The ELF files among them: the plug-ins' shared objects and the render tool.
std::vector<juce::File> binariesUnder (const juce::File& root)
{
    std::vector<juce::File> binaries;
    for (const auto& [path, kind] : filesUnder (root))
        if (kind == "executable" || juce::String (path).endsWith (".so"))
            binaries.push_back (root.getChildFile (path));
    return binaries;
}

juce::StringArray neededLibraries (const juce::File& binary)
{
    juce::StringArray needed;
    for (const auto& line : lines (run ({ "readelf", "-d", binary.getFullPathName() }).output))
        if (line.contains ("(NEEDED)"))
            needed.add (line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
    return needed;
}

bool isNewer (const juce::String& candidate, const juce::String& than)
{
    const auto parts = juce::StringArray::fromTokens (candidate, ".", "");
    const auto others = juce::StringArray::fromTokens (than, ".", "");
    for (int i = 0; i < std::max (parts.size(), others.size()); ++i)
        if (parts[i].getIntValue() != others[i].getIntValue())
            return parts[i].getIntValue() > others[i].getIntValue();
    return false;
}

// The newest version of a library interface (GLIBC, GLIBCXX) that the binary asks the system
// for, from its version-needs section.
juce::String highestVersionNeeded (const juce::File& binary, const juce::String& prefix)
{
    juce::String highest ("0");
    const std::regex pattern (prefix.toStdString() + "_([0-9.]+)");
    const auto text = run ({ "readelf", "--version-info", binary.getFullPathName() }).output.toStdString();

    for (std::sregex_iterator match (text.begin(), text.end(), pattern), end; match != end; ++match)
        if (const juce::String found ((*match)[1].str()); isNewer (found, highest))
            highest = found;
    return highest;
}

// The package that holds a library where the dynamic linker finds it on this system (for the
// packages' processor: multiarch keeps another processor's libraries beside this one's).
juce::String packageHolding (const juce::String& library)
{
    const juce::String multiarch (built.multiarch);
    for (const auto& folder :
         { "/lib/" + multiarch + "/", "/usr/lib/" + multiarch + "/", juce::String ("/lib64/"), juce::String ("/lib/") })
        if (const auto result = run ({ "dpkg", "--search", folder + library }); result.exitCode == 0)
            return result.output.upToFirstOccurrenceOf (":", false, false);
    return "(no package)";
}

// Renders the golden input with the golden setting, as the committed golden output was made.
CommandResult renderGolden (const juce::File& tool, const juce::File& output, const juce::String& format)
{
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    juce::StringArray command{ "env", "HOME=" + home.getFile().getFullPathName() };
    command.addArray (morvelt::test::ownProgram (tool.getFullPathName()));
    command.addArray (
        { MORVELT_TEST_DATA "/golden-in.wav", "-o", output.getFullPathName(), "--float", "--format", format });
    command.addArray (morvelt::test::goldenSettingArguments());
    return run (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

void expectGoldenRenders (const juce::File& tool)
{
    const auto golden = morvelt::test::readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
    ASSERT_FALSE (golden.empty());

    for (const auto* format : { "vst3", "lv2" })
    {
        const juce::TemporaryFile output (".wav");
        const auto result = renderGolden (tool, output.getFile(), format);
        ASSERT_EQ (result.exitCode, 0) << format << ": " << result.output;
        EXPECT_EQ (morvelt::test::readWav (output.getFile()), golden) << format;
    }
}

// A preset's name as the manual's anchors and sound files spell it: "Edge of Break-up" is
// "edge-of-break-up".
std::string slugOf (const std::string& name)
{
    std::string slug;
    for (const auto c : name)
    {
        const auto lower = (char)std::tolower ((unsigned char)c);
        if (std::isalnum ((unsigned char)lower))
            slug += lower;
        else if (slug.empty() || slug.back() != '-')
            slug += '-';
    }
    return slug;
}

// The musician's manual: its page, its style sheet, its pictures and a sound example of the dry
// demo phrase and of each factory preset.
void addManual (std::set<std::string>& files)
{
    const std::string manual = "share/doc/morvelt/manual/";
    for (const auto* file : { "index.html", "manual.css", "sounds/dry.ogg" })
        files.insert (manual + file);
    for (const auto* picture : { "ardour", "audacity", "curve-spectra", "curves", "editor", "flow", "logo",
                                 "preset-menu", "presets", "responses", "standalone" })
        files.insert (manual + "images/" + picture + ".png");
    for (const auto& preset : morvelt::presets::factoryPresets)
        files.insert (manual + "sounds/" + slugOf (preset.name) + ".ogg");
}

// Under the prefix: the bundles, the tool and the application with their manuals, the
// application's desktop entry and icon, a VST3 preset file per factory preset in the
// Shared_Factory preset folder, and the musician's manual.
std::set<std::string> installedFilesOf()
{
    std::set<std::string> files{
        "bin/morvelt",
        "bin/morvelt-render",
        "lib/lv2/Morvelt.lv2/dsp.ttl",
        "lib/lv2/Morvelt.lv2/libMorvelt.so",
        "lib/lv2/Morvelt.lv2/manifest.ttl",
        "lib/lv2/Morvelt.lv2/presets.ttl",
        "lib/lv2/Morvelt.lv2/ui.ttl",
        "lib/vst3/Morvelt.vst3/Contents/" + processor.toStdString() + "-linux/Morvelt.so",
        "share/applications/morvelt.desktop",
        "share/icons/hicolor/256x256/apps/morvelt.png",
        "share/man/man1/morvelt-render.1.gz",
        "share/man/man1/morvelt.1.gz",
    };
    for (const auto& preset : morvelt::presets::factoryPresets)
        files.insert ("share/vst3/presets/Drossmere/Morvelt/" + std::string (preset.name) + ".vstpreset");
    addManual (files);
    return files;
}

const auto installedFiles = installedFilesOf();

std::set<std::string> with (std::set<std::string> files, const std::string& prefix,
                            std::initializer_list<std::string> more)
{
    std::set<std::string> result (more);
    for (const auto& file : files)
        result.insert (prefix + file);
    return result;
}
} // namespace

//==============================================================================
TEST (DebianPackage, LintianReportsNoErrorsAndNoWarnings)
{
    const auto result = run ({ "lintian", "--fail-on", "none", debianPackage().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (const auto& line : lines (result.output))
        EXPECT_FALSE (line.startsWith ("E:") || line.startsWith ("W:")) << line;
}

TEST (DebianPackage, HoldsExactlyItsFiles)
{
    std::set<std::string> files;
    for (const auto& line : lines (run ({ "dpkg-deb", "--contents", debianPackage().getFullPathName() }).output))
        if (!line.endsWith ("/"))
            files.insert (line.fromFirstOccurrenceOf ("./", false, false).toStdString());

    EXPECT_EQ (files, with (installedFiles, "usr/",
                            { "usr/share/doc/morvelt/changelog.gz", "usr/share/doc/morvelt/copyright" }));

    // Only the programs are executable; hosts load the plug-ins' shared objects as libraries.
    for (const auto& [path, kind] : filesUnder (debianRoot()))
        EXPECT_EQ (kind, path.rfind ("usr/bin/", 0) == 0 ? "executable" : "data") << path;
}

// Every library a binary links comes from a package the Debian package depends on.
TEST (DebianPackage, DependsOnThePackagesOfEveryLinkedLibrary)
{
    const auto control = run ({ "dpkg-deb", "--field", debianPackage().getFullPathName(), "Depends" }).output;
    juce::StringArray depends;
    for (const auto& dependency : juce::StringArray::fromTokens (control, ",", ""))
        depends.add (dependency.trim().upToFirstOccurrenceOf (" ", false, false));

    const auto binaries = binariesUnder (debianRoot());
    ASSERT_EQ (binaries.size(), 4u); // both bundles, the application and the tool

    std::map<juce::String, juce::String> linkedBy;
    for (const auto& binary : binaries)
        for (const auto& library : neededLibraries (binary))
            linkedBy[library] = binary.getFileName();

    for (const auto& [library, binary] : linkedBy)
    {
        const auto owner = packageHolding (library);
        EXPECT_TRUE (depends.contains (owner)) << binary << " links " << library << " from " << owner
                                               << ", which Depends (" << control.trim() << ") lacks";
    }
}

TEST (DebianPackage, BinariesAreStripped)
{
    for (const auto& binary : binariesUnder (debianRoot()))
    {
        const auto sections = run ({ "readelf", "--section-headers", "--wide", binary.getFullPathName() }).output;
        for (const auto* section : { ".symtab", ".debug_info", ".comment" })
            EXPECT_FALSE (sections.contains (juce::String (" ") + section + " "))
                << binary.getFileName() << " keeps " << section;
    }
}

// Every binary is built for the processor the package declares, as file and the ELF header say.
void expectBinariesFor (const Architecture& architecture, const juce::File& root)
{
    const auto binaries = binariesUnder (root);
    ASSERT_EQ (binaries.size(), 4u); // both bundles, the application and the tool
    for (const auto& binary : binaries)
    {
        const auto described = run ({ "file", "--brief", binary.getFullPathName() }).output;
        EXPECT_TRUE (described.startsWith ("ELF 64-bit LSB") && described.contains (architecture.fileSays))
            << binary.getFileName() << ": " << described;

        juce::String machine;
        for (const auto& line : lines (run ({ "readelf", "--file-header", binary.getFullPathName() }).output))
            if (line.trim().startsWith ("Machine:"))
                machine = line.fromFirstOccurrenceOf (":", false, false).trim();
        EXPECT_EQ (machine, architecture.readelfMachine) << binary.getFileName();
    }
}

TEST (DebianPackage, BinariesAreForTheArchitectureItDeclares)
{
    const auto declared =
        run ({ "dpkg-deb", "--field", debianPackage().getFullPathName(), "Architecture" }).output.trim();
    EXPECT_EQ (declared, built.debian);
    expectBinariesFor (architectureOf (declared), debianRoot());
}

// dpkg installs the package into an empty root of its own and removes it again, leaving
// nothing but its own records behind.
TEST (DebianPackage, InstallsAndRemovesCleanlyInAScratchRoot)
{
    const juce::TemporaryFile rootName;
    const auto root = rootName.getFile();
    const auto database = root.getChildFile ("var/lib/dpkg");
    ASSERT_TRUE (database.getChildFile ("updates").createDirectory());
    ASSERT_TRUE (database.getChildFile ("info").createDirectory());
    ASSERT_TRUE (database.getChildFile ("status").create());
    ASSERT_TRUE (root.getChildFile ("var/log").createDirectory());

    const auto call = [&root] (const juce::StringArray& arguments)
    {
        juce::StringArray dpkg{ "dpkg", "--root=" + root.getFullPathName(), "--force-depends" };
        dpkg.addArray (arguments);
        return run (dpkg, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    };

    // A root for the package's processor: its dpkg takes that processor's packages, as a machine of
    // that kind (or one with it added as a multiarch architecture) does.
    if (run ({ "dpkg", "--print-architecture" }).output.trim() != built.debian)
    {
        ASSERT_EQ (call ({ "--add-architecture", built.debian }).exitCode, 0);
    }

    const auto installed = call ({ "--install", debianPackage().getFullPathName() });
    ASSERT_EQ (installed.exitCode, 0) << installed.output;

    auto present = filesUnder (root.getChildFile ("usr"));
    std::set<std::string> files;
    for (const auto& [path, kind] : present)
        files.insert (path);
    EXPECT_EQ (files, with (installedFiles, "", { "share/doc/morvelt/changelog.gz", "share/doc/morvelt/copyright" }));

    const auto purged = call ({ "--purge", "morvelt" });
    ASSERT_EQ (purged.exitCode, 0) << purged.output;
    EXPECT_FALSE (root.getChildFile ("usr").exists())
        << "left behind: "
        << juce::StringArray::fromLines (run ({ "find", root.getChildFile ("usr").getFullPathName() }).output)
               .joinIntoString (", ");
    EXPECT_NE (call ({ "--status", "morvelt" }).exitCode, 0) << "dpkg still knows the package";
    root.deleteRecursively();
}

// The unpacked package alone renders the golden input bit for bit: its tool finds its own
// bundles beside itself, in either format.
TEST (DebianPackage, ItsToolRendersTheGoldenInputWithItsBundles)
{
    expectGoldenRenders (debianRoot().getChildFile ("usr/bin/morvelt-render"));
}

TEST (DebianPackage, ItsToolTellsItsVersionAndWhereItLookedForAMissingBundle)
{
    const auto tool = debianRoot().getChildFile ("usr/bin/morvelt-render");
    auto askVersion = morvelt::test::ownProgram (tool.getFullPathName());
    askVersion.add ("--version");
    EXPECT_EQ (run (askVersion).output.trim(), "morvelt-render " + version);

    if (juce::File ("/usr/lib/vst3/Morvelt.vst3").exists() || juce::File ("/usr/local/lib/vst3/Morvelt.vst3").exists())
        GTEST_SKIP() << "Morvelt is installed on this system, so the tool finds a bundle wherever it stands";

    const juce::TemporaryFile placeName;
    const auto alone = placeName.getFile().getChildFile ("bin/morvelt-render");
    ASSERT_TRUE (alone.getParentDirectory().createDirectory());
    ASSERT_TRUE (tool.copyFileTo (alone));
    ASSERT_TRUE (alone.setExecutePermission (true));

    juce::StringArray list{ "env", "HOME=" + placeName.getFile().getFullPathName() };
    list.addArray (morvelt::test::ownProgram (alone.getFullPathName()));
    list.add ("--list");
    const auto result = run (list, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    for (const auto& place : { placeName.getFile().getChildFile ("lib/vst3/Morvelt.vst3").getFullPathName(),
                               placeName.getFile().getChildFile (".vst3/Morvelt.vst3").getFullPathName(),
                               juce::String ("/usr/lib/vst3/Morvelt.vst3") })
        EXPECT_TRUE (result.output.contains (place)) << result.output;
    placeName.getFile().deleteRecursively();
}

TEST (DebianPackage, ChangelogStartsWithThisVersion)
{
    const auto changelog = run ({ "sh", "-c", "gzip -dc \"$0\" | head -n 1",
                                  debianRoot().getChildFile ("usr/share/doc/morvelt/changelog.gz").getFullPathName() })
                               .output;
    EXPECT_TRUE (changelog.startsWith ("morvelt (" + version + ") ")) << changelog;

    const auto markdown = juce::File (MORVELT_SOURCE_DIR "/CHANGELOG.md").loadFileAsString();
    EXPECT_TRUE (markdown.fromFirstOccurrenceOf ("\n## ", false, false).startsWith (version + " "))
        << "CHANGELOG.md does not start with this version, " << version;
}

// Desktop menus list the application from its entry, with the icon the package installs; the
// program itself answers without a display.
TEST (DebianPackage, ItsApplicationIsListedWithItsIcon)
{
    const auto entry = debianRoot().getChildFile ("usr/share/applications/morvelt.desktop");
    const auto validated = run ({ "desktop-file-validate", entry.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    EXPECT_EQ (validated.exitCode, 0) << validated.output;
    EXPECT_TRUE (validated.output.trim().isEmpty()) << validated.output;

    const auto fields = lines (entry.loadFileAsString());
    EXPECT_TRUE (fields.contains ("Exec=morvelt")) << fields.joinIntoString ("\n");
    EXPECT_TRUE (fields.contains ("Icon=morvelt")) << fields.joinIntoString ("\n");
    const auto icon = juce::ImageFileFormat::loadFrom (
        debianRoot().getChildFile ("usr/share/icons/hicolor/256x256/apps/morvelt.png"));
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (256, 256)) << "the icon's size is not its folder's";

    juce::StringArray command{ "env", "-u", "DISPLAY" };
    command.addArray (morvelt::test::ownProgram (debianRoot().getChildFile ("usr/bin/morvelt").getFullPathName()));
    command.add ("--help");
    const auto help = run (command);
    EXPECT_EQ (help.exitCode, 0) << help.output;
    EXPECT_TRUE (help.output.startsWith ("Usage: morvelt")) << help.output;
}

//==============================================================================
TEST (Tarball, HoldsTheBundlesTheToolAndTheTexts)
{
    std::set<std::string> files;
    for (const auto& [path, kind] : filesUnder (tarballRoot()))
        files.insert (path);
    EXPECT_EQ (files, with (installedFiles, "", { "CHANGELOG.md", "INSTALL", "LICENSE" }));
}

TEST (Tarball, BinariesAreForTheProcessorInItsName)
{
    const auto named = tarballRoot().getFileName().fromLastOccurrenceOf ("-linux-", false, false);
    expectBinariesFor (architectureOf (named), tarballRoot());
}

TEST (Tarball, ItsToolRendersTheGoldenInputWithItsBundles)
{
    expectGoldenRenders (tarballRoot().getChildFile ("bin/morvelt-render"));
}

// INSTALL states what the binaries need of a system; this reads it from them again.
TEST (Tarball, InstallTextStatesWhatTheBinariesNeed)
{
    const auto text = tarballRoot().getChildFile ("INSTALL").loadFileAsString();
    const auto binaries = binariesUnder (tarballRoot());
    ASSERT_EQ (binaries.size(), 4u); // both bundles, the application and the tool

    juce::String glibc ("0"), glibcxx ("0");
    juce::StringArray linked;
    for (const auto& binary : binaries)
    {
        for (auto [prefix, highest] : { std::pair<const char*, juce::String*>{ "GLIBC", &glibc },
                                        std::pair<const char*, juce::String*>{ "GLIBCXX", &glibcxx } })
            if (const auto found = highestVersionNeeded (binary, prefix); isNewer (found, *highest))
                *highest = found;
        linked.addArray (neededLibraries (binary));
    }

    EXPECT_TRUE (text.contains ("glibc) " + glibc + " or newer")) << "glibc " << glibc << " in:\n" << text;
    EXPECT_TRUE (text.contains ("GLIBCXX_" + glibcxx + ")")) << "GLIBCXX " << glibcxx << " in:\n" << text;
    for (const auto& library : linked)
        EXPECT_TRUE (text.contains ("    " + library + "  (")) << library << " in:\n" << text;
}
