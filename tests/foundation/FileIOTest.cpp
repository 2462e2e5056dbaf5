/*
 * Tests the file helpers and Paths against the real file system: atomic replacement of a file,
 * whole reads of files of any size, kept permissions, what a writer killed or failing half-way
 * leaves, the background writer after a fork, and the folders Paths names from a set root or from
 * XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR. Each test works inside its own TempDir and checks the
 * folder's entries to see that no temporary is left. A writer that must be killed or limited runs
 * in a forked child, so the signal or the rlimit hits only the child, which reports through its
 * exit code. Tests that change Paths or the environment put them back at their end with
 * Paths::reset and unsetenv, so the next test starts from the defaults.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/TempDir.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Paths.h"

using namespace velkora::foundation;
using velkora::testing::entriesOf;
using velkora::testing::TempDir;

namespace {

// The second content holds a NUL in the middle, so its length must come from the string and not
// from its first zero byte; an empty content is a successful write of an empty file, not a
// failure.
TEST(FileIOTest, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    std::string path = dir / "archive.dat";
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ASSERT_TRUE(writeFileAtomically(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(readFile(path), std::string("sec\0ond", 7));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"archive.dat"});
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(readFile(path), "");
}

// A file is read whole whatever its size, and so is one the system gives no size for (its text comes a
// page or so per read).
TEST(FileIOTest, ReadsWholeFilesOfEverySize) {
    TempDir dir;
    // Sizes on either side of a 4096-byte page (4095, 4096, 4097) catch a read loop that stops or
    // repeats at a page boundary, and 200000 spans many pages.
    for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(200000)}) {
        SCOPED_TRACE(size);
        std::string text(size, '\0');
        // The letters step by 7 modulo 26 so a chunk read twice or out of place changes the text;
        // for example i = 4 gives (28 % 26) = 2, which is 'c'.
        for (size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + (i * 7) % 26);
        const std::string path = dir / "sized.dat";
        ASSERT_TRUE(writeFileAtomically(path, text));
        EXPECT_EQ(readFile(path), text);
    }
    // The checks need the text to be longer than a page, to end in a newline, and to have a last
    // line starting with "VmFlags:", the field that closes each mapping's entry, so a read that
    // stopped early fails here.
    const auto maps = readFile("/proc/self/smaps");
    ASSERT_TRUE(maps);
    ASSERT_GT(maps->size(), 4096u);
    ASSERT_EQ(maps->back(), '\n');
    // Searching from size() - 2 skips the final newline, so lastLine is the newline before the
    // last line and lastLine + 1 is where that line starts.
    const size_t lastLine = maps->rfind('\n', maps->size() - 2);
    EXPECT_EQ(maps->compare(lastLine + 1, 8, "VmFlags:"), 0) << maps->substr(lastLine + 1);
}

TEST(FileIOTest, AtomicWriteKeepsTheOldFilesPermissions) {
    TempDir dir;
    std::string path = dir / "private.dat";
    ASSERT_TRUE(writeFileAtomically(path, "a"));
    // A new file would get the default mode; finding 0600 after the second write shows the
    // replacement took over the old file's mode.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(path, "b"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileIOTest, WriteThatIsKilledMidwayLeavesTheOldFileWhole) {
    TempDir dir;
    std::string path = dir / "archive.dat";
    ASSERT_TRUE(writeFileAtomically(path, "the old archive"));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 256 MiB (256 << 20) keeps the write going long enough for the parent to catch its
        // temporary file part-filled.
        std::string huge(256u << 20, 'x');
        writeFileAtomically(path, huge);
        _exit(0);
    }
    // Kill the writer as soon as its temporary file has started to fill.
    bool sawPartial = false;
    // Any entry other than archive.dat that holds bytes is the writer's temporary; a file_size
    // error, as when an entry vanishes between listing and stat, is ignored.
    while (!sawPartial) {
        for (auto& e : std::filesystem::directory_iterator(dir.path())) {
            std::error_code ec;
            auto size = std::filesystem::file_size(e.path(), ec);
            if (e.path().filename() != "archive.dat" && !ec && size > 0) sawPartial = true;
        }
        int status = 0;
        // WNOHANG only polls: if the child has already exited and no partial file was seen, the
        // midway state was missed, so the test fails instead of looping forever.
        if (!sawPartial && waitpid(child, &status, WNOHANG) == child)
            FAIL() << "the writer finished before it was killed";
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFSIGNALED shows the child died from the kill and did not finish its write first.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(readFile(path), "the old archive");
    // The next write still works, and clears what the killed one left behind.
    EXPECT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    // archive.dat alone is left, so the temporary of the killed writer is gone after the next
    // write.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"archive.dat"});
}

TEST(FileIOTest, AChildForkedAfterBackgroundWritesHasAWriterOfItsOwn) {
    TempDir dir;
    // The parent's writer thread is made, then idle: a fork copies only the forking thread, so the child
    // has none, whatever the parent's state says.
    writeFileAtomicallyInBackground(dir / "parent.dat", "parent's");
    // Waiting here leaves the parent's writer thread idle at the fork.
    waitForBackgroundWrites();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20); // a child waiting for its parent's writer would hang: it dies instead
        writeFileAtomicallyInBackground(dir / "child.dat", "mine");
        // The child's result reaches the parent only through its exit code, 0 when both the
        // background write and the plain write give back what was written.
        bool ok = readFile(dir / "child.dat") == "mine" && writeFileAtomically(dir / "other.dat", "also");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // If the alarm fired, the child ended by SIGALRM and WIFEXITED is false.
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: it waited for a writer it does not have";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dir / "child.dat"), "mine");
}

TEST(FileIOTest, FailedWriteIsReportedAndLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    std::string path = dir / "archive.dat";
    ASSERT_TRUE(writeFileAtomically(path, "old"));

    // A file-size limit makes the write fail half-way, as a full disk would.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
        // write call fails with EFBIG instead, and the code under test has to report it.
        signal(SIGXFSZ, SIG_IGN);
        // The 4096-byte limit is far below the 1 MiB (1 << 20) being written, so the write fails
        // part-way through.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ErrorPtr error;
        bool ok = writeFileAtomically(path, std::string(1 << 20, 'y'), &error);
        // The child exits 0 only when the write returned false and its error has the file domain
        // and EFBIG.
        bool reported = error && error->domain == kFileErrorDomain && error->code == EFBIG;
        _exit(!ok && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), "old");
    // Back in the parent, the old content and the lone archive.dat show the failed write changed
    // nothing and removed its temporary.
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"archive.dat"});
}

TEST(FileIOTest, WriteIntoAMissingFolderFailsWithAnError) {
    TempDir dir;
    ErrorPtr error;
    // A missing parent folder gives ENOENT, and an empty path also fails; that call passes no
    // error pointer.
    EXPECT_FALSE(writeFileAtomically(dir / "missing/archive.dat", "x", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_FALSE(writeFileAtomically("", "x"));
}

TEST(FileIOTest, SmallHelpers) {
    TempDir dir;
    // readFile gives an empty optional both for a missing path and for a folder.
    EXPECT_FALSE(readFile(dir / "none"));
    EXPECT_FALSE(readFile(dir.path())); // a folder is not a file
    EXPECT_TRUE(createDirectories(dir / "a/b/c"));
    EXPECT_TRUE(fileExists(dir / "a/b/c"));
    EXPECT_TRUE(writeFileAtomically(dir / "a/b/c/f", "1"));
    EXPECT_TRUE(removeFile(dir / "a/b/c/f"));
    EXPECT_FALSE(fileExists(dir / "a/b/c/f"));
    // Removing a file that is already gone counts as success, as does removeTree on a missing tree
    // below.
    EXPECT_TRUE(removeFile(dir / "a/b/c/f")); // already gone
    EXPECT_TRUE(writeFileAtomically(dir / "blocker", "1"));
    // createDirectories fails when one component of the path is a regular file.
    EXPECT_FALSE(createDirectories(dir / "blocker/sub"));
    EXPECT_TRUE(removeTree(dir / "a"));
    EXPECT_FALSE(fileExists(dir / "a"));
    EXPECT_TRUE(removeTree(dir / "a"));
    // Each call makes a new directory with the given prefix, distinct from the TempDir.
    std::string other = createTemporaryDirectory("velkora-test-");
    EXPECT_NE(other, dir.path());
    EXPECT_TRUE(std::filesystem::is_directory(other));
    EXPECT_TRUE(removeTree(other));
}

TEST(PathsTest, RootGivesThreeFoldersCreatedOnDemand) {
    TempDir dir;
    // With a root set, the three folders are root/Documents, root/Caches and root/tmp;
    // documentsForReading only names its folder, while documents, caches and temp make theirs when
    // asked.
    Paths::setRoot(dir / "root");
    // Reading names the same folder and makes nothing.
    EXPECT_EQ(Paths::documentsForReading(), dir / "root/Documents");
    EXPECT_FALSE(std::filesystem::exists(dir / "root/Documents"));
    EXPECT_EQ(Paths::documents(), dir / "root/Documents");
    EXPECT_EQ(Paths::caches(), dir / "root/Caches");
    EXPECT_EQ(Paths::temp(), dir / "root/tmp");
    for (auto* sub : {"root/Documents", "root/Caches", "root/tmp"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / sub));
    // setCaches moves the caches folder alone.
    Paths::setCaches(dir / "elsewhere");
    EXPECT_EQ(Paths::caches(), dir / "elsewhere");
    // reset puts the defaults back for the tests that follow.
    Paths::reset();
}

TEST(PathsTest, SharedTempFolderPlantedBySomeoneElseIsNotUsed) {
    TempDir dir;
    // reset comes first so a root or app name left from another test does not decide the temp
    // folder.
    Paths::reset();
    setenv("TMPDIR", dir.path().c_str(), 1);
    Paths::setAppName("Host");
    // The expected name is TMPDIR/velkora-<app>-<uid>; a symlink already there, pointing
    // elsewhere, must make temp() choose another folder that still carries the velkora-Host-
    // prefix.
    std::string expected = dir / ("velkora-Host-" + std::to_string(getuid()));
    ASSERT_TRUE(createDirectories(dir / "elsewhere"));
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), expected.c_str()), 0);
    std::string temp = Paths::temp();
    EXPECT_NE(temp, expected);
    EXPECT_NE(temp.find("velkora-Host-"), std::string::npos);
    // A second call gives the same folder as the first.
    EXPECT_EQ(Paths::temp(), temp); // one folder for the whole run
    removeTree(temp);
    unsetenv("TMPDIR");
    Paths::reset();
}

TEST(PathsTest, DefaultsFollowXdg) {
    TempDir dir;
    Paths::reset();
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    setenv("TMPDIR", dir.path().c_str(), 1);
    // The slash in "Host/App" becomes an underscore, so the name stays one path component:
    // documents go under XDG_DATA_HOME/velkora/Host_App and caches under
    // XDG_CACHE_HOME/velkora/Host_App.
    Paths::setAppName("Host/App");
    EXPECT_EQ(Paths::documentsForReading(), dir / "data/velkora/Host_App");
    EXPECT_EQ(Paths::documents(), dir / "data/velkora/Host_App");
    EXPECT_EQ(Paths::caches(), dir / "cache/velkora/Host_App");
    EXPECT_EQ(Paths::temp(), dir / ("velkora-Host_App-" + std::to_string(getuid())));
    EXPECT_TRUE(std::filesystem::is_directory(Paths::documents()));
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("TMPDIR");
    Paths::reset();
}

} // namespace
