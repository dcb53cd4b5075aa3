// Each DLL's version resource read back through the Windows API, as a user's file properties and
// a host's plug-in manager read it: the release's version, the product, the module's name as the
// host shows it, the file's own name and the copyright.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/libraries.h"

namespace deliverables_test {
namespace {

using test_support::Library;

struct ExpectedResource {
    Library library;
    const char* description;
    const char* originalFilename;
};

constexpr ExpectedResource kExpected[] = {
    {Library::DaltQuorval, "Dalt-F Quorval", "Dalt Quorval.dll"},
    {Library::KeshRnd, "Kesh-Rnd", "Kesh-Rnd.dll"},
    {Library::KeshClock, "Clock", "Kesh Clock.dll"},
};

std::string caseName(const testing::TestParamInfo<ExpectedResource>& info) {
    return test_support::libraryName(info.param.library);
}

// The whole version resource of a file, empty when it has none.
std::vector<char> versionInfo(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data())) info.clear();
    return info;
}

// One string of the U.S. English, Unicode block; empty when it is missing.
std::string stringValue(std::vector<char>& info, const std::string& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string key = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const char*>(value);
}

class VersionResource : public testing::TestWithParam<ExpectedResource> {};

TEST_P(VersionResource, NamesTheReleaseAndTheModule) {
    const ExpectedResource& expected = GetParam();
    std::vector<char> info = versionInfo(test_support::libraryPath(expected.library));
    ASSERT_FALSE(info.empty()) << "no version resource";

    EXPECT_EQ(stringValue(info, "FileVersion"), RELEASE_VERSION);
    EXPECT_EQ(stringValue(info, "ProductVersion"), RELEASE_VERSION);
    EXPECT_EQ(stringValue(info, "ProductName"), RELEASE_NAME);
    EXPECT_EQ(stringValue(info, "FileDescription"), expected.description);
    EXPECT_EQ(stringValue(info, "OriginalFilename"), expected.originalFilename);
    EXPECT_EQ(stringValue(info, "LegalCopyright"), RELEASE_COPYRIGHT);

    // The numeric version a host compares: major.minor.patch.0 in both halves.
    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &fixed, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(numbers->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(numbers->dwFileVersionMS, MAKELONG(RELEASE_VERSION_MINOR, RELEASE_VERSION_MAJOR));
    EXPECT_EQ(numbers->dwFileVersionLS, MAKELONG(0, RELEASE_VERSION_PATCH));
    EXPECT_EQ(numbers->dwProductVersionMS, numbers->dwFileVersionMS);
    EXPECT_EQ(numbers->dwProductVersionLS, numbers->dwFileVersionLS);
    EXPECT_EQ(numbers->dwFileType, static_cast<DWORD>(VFT_DLL));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, VersionResource, testing::ValuesIn(kExpected), caseName);

}  // namespace
}  // namespace deliverables_test
