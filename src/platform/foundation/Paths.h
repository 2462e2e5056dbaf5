// Where the kit keeps its files: documents (archives, user defaults), caches and a temporary folder.
// Defaults follow XDG (documents under $XDG_DATA_HOME/velkora/<app>, caches under
// $XDG_CACHE_HOME/velkora/<app>, temp under $TMPDIR/velkora-<app>-<uid>, private to the user); a host or a test can set
// one root for all three (root/Documents, root/Caches, root/tmp) or each folder alone. Every getter creates its folder
// when it is missing.
#pragma once

#include <optional>
#include <string>

namespace velkora::foundation {

// A folder the kit needs and cannot use, and why ("Permission denied", "Not a directory").
struct UnwritableFolder {
    std::string path;
    std::string reason;
};

struct Paths {
    static std::string documents();
    // The documents folder without creating it: for reading, where a missing folder is only a missing file,
    // and a look at the folder would be one more call to the system on the way.
    static std::string documentsForReading();
    static std::string caches();
    static std::string temp();
    // The first of the kit's kept folders (documents, then caches) that cannot be made or written to, made
    // when missing; nothing when both take files.
    static std::optional<UnwritableFolder> firstUnwritableFolder();

    // The <app> part of the defaults: the host's name for itself (default: the program's file name).
    static std::string appName();
    static void setAppName(const std::string& name);

    // Sets documents, caches and temp below one folder.
    static void setRoot(const std::string& root);
    static void setDocuments(const std::string& path);
    static void setCaches(const std::string& path);
    static void setTemp(const std::string& path);
    // Back to the XDG defaults.
    static void reset();
};

} // namespace velkora::foundation
