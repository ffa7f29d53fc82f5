// An alert with only a message is titled by what went wrong, never by the program's name.
#include <gtest/gtest.h>

#include "app/look/alerts.hpp"

namespace qm {
namespace {

TEST(AlertTitle, TheFirstShortSentenceOfTheMessage) {
    struct Case {
        const char* message;
        const char* title;
    };
    const Case cases[] = {
        {"The preset couldn't be exported. The disk is full.", "The preset couldn't be exported"},
        {"The thumbnail couldn't be encoded.", "The thumbnail couldn't be encoded"},
        {"No full stop here", "No full stop here"},
        {"A first sentence that goes on far too long to stand in a window's title bar as it is. Then more.",
         "Something went wrong"},
        {"", "Something went wrong"},
    };
    for (const Case& c : cases) EXPECT_EQ(alertTitle(QString::fromUtf8(c.message)).toStdString(), c.title) << c.message;
}

}  // namespace
}  // namespace qm
