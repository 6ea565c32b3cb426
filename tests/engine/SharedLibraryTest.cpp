/*
 * Opens the system's zlib at run time and binds one of its functions to a typed pointer, then
 * checks that a failed open or bind returns an error containing the name asked for.
 */
#include "platform/engine/SharedLibrary.h"

#include <gtest/gtest.h>

using Engine::SharedLibrary;

TEST(SharedLibrary, BindsAFunctionThatThenRuns) {
    const auto zlib = SharedLibrary::Open("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.error;
    // Bind fills this pointer; it must match the signature of zlibVersion, as a symbol lookup
    // carries no type.
    const char* (*version)() = nullptr;
    ASSERT_TRUE(zlib.value->Bind(version, "zlibVersion"));
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
}

TEST(SharedLibrary, AMissingLibraryOrSymbolFailsNamingIt) {
    const auto missing = SharedLibrary::Open("libtorvik-absent.so.0");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error.find("libtorvik-absent.so.0"), std::string::npos) << missing.error;

    const auto zlib = SharedLibrary::Open("libz.so.1");
    ASSERT_TRUE(zlib) << zlib.error;
    void (*none)() = nullptr;
    const auto bound = zlib.value->Bind(none, "torvik_no_such_symbol");
    ASSERT_FALSE(bound);
    EXPECT_NE(bound.error.find("torvik_no_such_symbol"), std::string::npos) << bound.error;
    // A failed bind leaves the pointer null, so callers can test it.
    EXPECT_EQ(none, nullptr);
}
