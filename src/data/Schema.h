#pragma once

#include "data/Connection.h"

#include <functional>

namespace tessaly {

// The four tables, their column widths and indexes; the version check of an opened database.
class Schema {
public:
    static constexpr const char* kVersion = "2011-11-28";

    // Creates dwb, main, ver (with the current version) and labels1 with their indexes.
    static void createTables(Connection& cn);
    // The same inside a transaction the caller holds.
    static void createTablesIn(Connection& cn);
    // Adds what later versions keep beside the four tables where it is missing: the history
    // table main_log and main's status columns. Existing rows stay as they are. Returns
    // whether anything was added.
    static bool ensureAdditions(Connection& cn);
    // How far a long step has got, 0 to 1000; called between its statements, and with the
    // same value again every 30 ms or so while one statement runs long.
    using Progress = std::function<void(int permille)>;

    // Creates the indexes the lookups rely on where they are missing, the gram index of the
    // searched columns included. Runs inside the caller's transaction, so an interrupted build
    // leaves nothing and the next start builds it again. Building the gram index over the
    // people already there takes long on a large register: progress hears of it.
    static void ensureIndexes(Connection& cn, const Progress& progress = {});
    // A database of this program holds main and dwb; nothing else may be written to or
    // backed up as one.
    static bool isProgramDatabase(Connection& cn);
    // The file database's trigger that indexes each person inserted into main; GramBatch drops
    // it for a batch, indexes the batch's people with indexPeople and creates it again.
    static void createInsertTrigger(Connection& cn);
    // Indexes the people of keys first to last for the search, kIndexStep of them a statement;
    // between two statements between() is asked whether to go on. False when it stopped: the
    // caller's transaction is then to be rolled back.
    static constexpr int kIndexStep = 500;
    static bool indexPeople(Connection& cn, qint64 first, qint64 last,
                            const std::function<bool()>& between = {});
    // Whether the search of this column of main can use a gram index.
    static bool hasGramIndex(Connection& cn, const QString& column);

private:
    static void ensureFileGramIndex(Connection& cn, const Progress& progress);
    static void ensureServerGramIndex(Connection& cn, const Progress& progress);
};

}  // namespace tessaly
