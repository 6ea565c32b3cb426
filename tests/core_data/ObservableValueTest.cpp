/*
 * Tests a value that tells its listeners, in the order they were added, when it is set to
 * something different.
 */
#include "core/ObservableValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Torvik::ObservableValue;

TEST(ObservableValue, NotifiesInOrderOnlyOnChange) {
    ObservableValue<std::string> name("a");
    std::vector<std::string> calls;
    auto first = name.AddListener([&](const std::string& v) { calls.push_back("1:" + v); });
    name.AddListener([&](const std::string& v) {
        EXPECT_EQ(name.Value(), v);  // stored before listeners run
        calls.push_back("2:" + v);
    });
    name.SetValue("a");
    EXPECT_TRUE(calls.empty());
    name.SetValue("b");
    EXPECT_EQ(calls, (std::vector<std::string>{"1:b", "2:b"}));

    EXPECT_TRUE(name.RemoveListener(first));
    EXPECT_FALSE(name.RemoveListener(first));
    name = "c";
    EXPECT_EQ(calls.back(), "2:c");
    EXPECT_EQ(calls.size(), 3u);
}

TEST(ObservableValue, ListenersChangingTheListDuringNotification) {
    ObservableValue<int> value(0);
    std::vector<std::string> calls;
    // Declared ahead of the lambdas, which capture them by reference; each token is filled in
    // before SetValue first runs a listener.
    ObservableValue<int>::Token a = 0, b = 0, c = 0;
    a = value.AddListener([&](int) {
        calls.push_back("a");
        value.RemoveListener(a);  // itself
        value.RemoveListener(b);  // the next one
        value.AddListener([&](int) { calls.push_back("late"); });
    });
    b = value.AddListener([&](int) { calls.push_back("b"); });
    c = value.AddListener([&](int) { calls.push_back("c"); });
    value.SetValue(1);
    // b is removed before its turn and is not called, and the listener added by a waits for the
    // next change.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    calls.clear();
    value.SetValue(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"c", "late"}));
    EXPECT_TRUE(value.RemoveListener(c));
}

TEST(ObservableValue, NestedSetGivesEachListenerItsCallsValue) {
    ObservableValue<int> value(0);
    std::vector<int> seen;
    value.AddListener([&](int v) {
        if (v == 1) {
            value.SetValue(2);
        }
    });
    value.AddListener([&](int v) { seen.push_back(v); });
    value.SetValue(1);
    EXPECT_EQ(value.Value(), 2);
    // The first listener sets 2 while 1 is still being announced, so the second one hears 2 from
    // the inner round and then 1 from the outer. The last value heard can thus be older than
    // Value().
    EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}
