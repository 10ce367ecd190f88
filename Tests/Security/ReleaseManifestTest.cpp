// The release manifest's text: what the maker's tool writes reads back the same, the maker's
// consent to a downgrade included, and a field the format does not know is an error.
#include "Descriptor/ReleaseManifest.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

const std::string kHead = "OrvoStore-Manifest: 1\nUrl: http://svn/app\nRevision: 7\nRelease: 30100\n"
                          "ValidoFino: 2099-01-01T00:00:00Z\n";
const std::string kFile = "File: " + std::string(64, 'a') + " bin/app\n";

TEST(ReleaseManifest, ADowngradeIsReadOnlyWhereTheMakerWroteIt)
{
    struct {
        const char* Name;
        std::string Text;
        bool Parses;
        bool Downgrade;
    } rows[] = {
        {"no downgrade line", kHead + kFile, true, false},
        {"downgrade 1", kHead + "Downgrade: 1\n" + kFile, true, true},
        {"downgrade 0", kHead + "Downgrade: 0\n" + kFile, true, false},
        {"downgrade yes", kHead + "Downgrade: yes\n" + kFile, false, false},
        {"unknown field", kHead + "Rollback: 1\n" + kFile, false, false},
    };
    for (const auto& row : rows) {
        TReleaseManifest manifest;
        std::string error;
        EXPECT_EQ(ParseReleaseManifest(row.Text, manifest, error), row.Parses) << row.Name << ": " << error;
        EXPECT_EQ(manifest.Downgrade, row.Downgrade) << row.Name;
    }
}

TEST(ReleaseManifest, WhatTheToolWritesReadsBack)
{
    for (const bool downgrade : {false, true}) {
        TReleaseManifest written;
        written.Url = "http://svn/app";
        written.Revision = 7;
        written.Release = 30100;
        written.ValidUntil = "2099-01-01T00:00:00Z";
        written.Downgrade = downgrade;
        written.Files["bin/app"] = std::string(64, 'b');
        TReleaseManifest read;
        std::string error;
        ASSERT_TRUE(ParseReleaseManifest(WriteReleaseManifest(written), read, error)) << error;
        EXPECT_EQ(read.Downgrade, downgrade);
        EXPECT_EQ(read.Release, 30100);
        EXPECT_EQ(read.Files, written.Files);
    }
}

} // namespace
