#pragma once

// An engine that runs single export steps against the private SQLite data
// source (database type 5, SQL Server spelling) into an import folder, with
// the caches the steps read in reach of the test.

#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "MavoExpHeader.h"
#include "TestEngine.h"
#include "XStringPair.h"

class StepEngine : public TestEngine
{
public:
    using ExpEngine::MasterClassColumn;
    using ExpEngine::m_dayKeySet;
    using ExpEngine::m_includedTrackCache;
    using ExpEngine::m_periodKeySet;
    using ExpEngine::m_valueLookupCache;

    explicit StepEngine(const std::string& folder, const char* school = "12")
    {
        School() = school;
        SetQMXFolder(QString::fromStdString(folder));
        EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
    }

    static void Store(XVector& cache, const char* key, const char* value = "")
    {
        cache.Add(new XStringPair(key, value));
    }
    void IncludeTracks(std::initializer_list<const char*> tracks)
    {
        for (const char* track : tracks)
            Store(m_includedTrackCache, track);
    }

    static void AddKey(XVector& set, const char* key) { set.Add(new XString(key)); }
    // The texts of a key set, in its order.
    static std::vector<std::string> Keys(const XVector& set)
    {
        std::vector<std::string> keys;
        for (int i = 0; i < set.Count(); ++i)
            keys.push_back(std::string(*static_cast<const XString*>(set.At(i))));
        return keys;
    }
};

