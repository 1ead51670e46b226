/*
 * Checks how errno values become text and FileError kinds, and that the text stays right when
 * several threads ask at once.
 */
#include "PlatformKit/SystemError.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using namespace PlatformKit;

TEST(SystemErrorTest, FileErrorsCarryTheTextAndKindOfTheErrno)
{
    struct Case {
        int error;
        FileError::Kind kind;
    };
    // EACCES and EPERM share one kind; EIO shows an errno that ends as the general failed.
    for (const Case& testCase : {Case{ENOENT, FileError::Kind::notFound}, Case{EACCES, FileError::Kind::permissionDenied},
                                 Case{EPERM, FileError::Kind::permissionDenied}, Case{EIO, FileError::Kind::failed}}) {
        SCOPED_TRACE(testCase.error);
        try {
            throwFileError("Cannot read", "/some/file", testCase.error);
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(std::string(error.what()), "Cannot read /some/file: " + errnoText(testCase.error));
        }
    }
}

TEST(SystemErrorTest, TextIsTheSameFromEveryThread)
{
    EXPECT_EQ(errnoText(ENOENT), "No such file or directory");
    EXPECT_EQ(errnoText(12345).find("Unknown error"), 0u) << errnoText(12345);
    std::vector<std::string> texts(8);
    {
        // Leaving this block destroys the vector and joins its threads, so texts is read only
        // after the last write.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            threads.emplace_back([&texts, i] {
                for (int round = 0; round < 200; ++round) {
                    // Neighbouring threads ask for different errors, so a buffer shared between
                    // calls could surface as the wrong text. Each thread writes only its own
                    // element and needs no lock.
                    texts[i] = errnoText(i % 2 == 0 ? EACCES : ENOENT);
                }
            });
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], i % 2 == 0 ? "Permission denied" : "No such file or directory");
    }
}
