#pragma once
// Faults injected into a save of several files (a scene and the files beside it): the save runs
// in a child process under a file-size limit or is killed after a delay, and the folder is
// checked afterwards: each file is the old one or the whole new one, never a part under its
// name, and the main file is new only when every file beside it is.
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vyxtest
{
// Contents by file name; a name missing from the map stands for no file.
using FileSet = std::map<std::string, std::string>;

// The visible files of a folder (hidden temporaries of an unfinished save left out); a folder
// in it reads as empty.
inline FileSet ReadFileSet(const std::string& folder)
{
    FileSet files;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files[entry->d_name] = Slurp(folder + "/" + entry->d_name);
        closedir(dir);
    }
    return files;
}

inline void WriteFileSet(const std::string& folder, const FileSet& files)
{
    for (const FileSet::value_type& file : ReadFileSet(folder)) std::remove((folder + "/" + file.first).c_str());
    for (const FileSet::value_type& file : files) Spill(folder + "/" + file.first, file.second);
}

// Names and sizes, for failure messages.
inline std::string Describe(const FileSet& files)
{
    std::string text = "{";
    for (const FileSet::value_type& file : files)
        text += " " + file.first + ":" + std::to_string(file.second.size());
    return text + " }";
}

#define EXPECT_SAME_FILES(a, b)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        EXPECT_TRUE((a) == (b)) << Describe(a) << " where " << Describe(b) << " was expected";                         \
    } while (false)

// Every file the old one or the new one; the main file new only with all others new.
// Answers whether the whole new set is there.
inline bool ExpectOldOrNewSet(const FileSet& now, const FileSet& old, const FileSet& made, const std::string& main)
{
    for (const FileSet::value_type& file : now)
    {
        const auto before = old.find(file.first);
        const auto after = made.find(file.first);
        EXPECT_TRUE((before != old.end() && before->second == file.second) ||
                    (after != made.end() && after->second == file.second))
            << file.first << " is neither the old file nor the whole new one";
    }
    for (const FileSet::value_type& file : old)
        EXPECT_TRUE(now.count(file.first)) << file.first << " was lost";
    const auto mainNow = now.find(main);
    const bool mainNew = mainNow != now.end() && made.at(main) == mainNow->second;
    if (mainNew)
    {
        EXPECT_TRUE(now == made) << Describe(now) << ": the new main file refers to files of the old set";
    }
    return now == made;
}

// Runs the save in a child; with a limit, under that file-size limit. Answers the child's exit
// code: 0 when the save reported success, 1 when it reported failure.
inline int SaveInChild(const std::function<bool()>& save, rlim_t limit = RLIM_INFINITY)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
        const rlimit bound{limit, limit};
        if (limit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &bound) != 0) _exit(98);
        _exit(save() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Starts the save in a child and kills it after the delay.
inline void KillSaveAfter(const std::function<bool()>& save, long micros)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(save() ? 0 : 1);
    const timespec wait{micros / 1000000, (micros % 1000000) * 1000};
    nanosleep(&wait, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

inline long MicrosOf(const std::function<void()>& work)
{
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    work();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
}

// The whole table for a save into folder whose main file is main: the new set as a sound save
// writes it; under file-size limits too small for one of its files the save fails and the old
// set stays, under a limit that fits it saves the whole new set; killed at delays spread over a
// save, the old or the new set. The save may be run more than once in one process.
inline void CheckSaveFaults(const std::string& folder, const std::string& main, const FileSet& old,
                            const std::function<bool()>& save, const std::set<rlim_t>& failingLimits,
                            rlim_t fittingLimit)
{
    WriteFileSet(folder, {});
    bool saved = false;
    const long micros = MicrosOf([&] { saved = save(); });
    ASSERT_TRUE(saved);
    const FileSet made = ReadFileSet(folder);
    ASSERT_TRUE(made.count(main));
    ASSERT_GE(made.size(), 2u) << "a save of one file";
    for (rlim_t limit : failingLimits)
    {
        SCOPED_TRACE(limit);
        WriteFileSet(folder, old);
        EXPECT_EQ(SaveInChild(save, limit), 1);
        EXPECT_SAME_FILES(ReadFileSet(folder), old);
    }
    WriteFileSet(folder, old);
    EXPECT_EQ(SaveInChild(save, fittingLimit), 0);
    EXPECT_SAME_FILES(ReadFileSet(folder), made);
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        WriteFileSet(folder, old);
        KillSaveAfter(save, micros * round / 6);
        ExpectOldOrNewSet(ReadFileSet(folder), old, made, main);
    }
}
} // namespace vyxtest
