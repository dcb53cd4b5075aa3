// The entry point of every test runner. It runs GoogleTest as usual, but reports a failed or
// skipped check with a plain print only: GoogleTest's own printer also passes each report to
// OutputDebugString on Windows, which raises a debug-print exception, and Wine on an emulated
// 32-bit kernel (qemu-user) crashes while unwinding from it, so a single failed check under Wine
// took the whole program down with a stack-smashing report or a Wine client error instead of the
// failure's message.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// GoogleTest's default printer, with the report of each failed or skipped check printed here.
class PlainResultPrinter : public testing::TestEventListener {
  public:
    explicit PlainResultPrinter(testing::TestEventListener* defaultPrinter)
        : defaultPrinter_(defaultPrinter) {}

    void OnTestProgramStart(const testing::UnitTest& test) override {
        defaultPrinter_->OnTestProgramStart(test);
    }
    void OnTestIterationStart(const testing::UnitTest& test, int iteration) override {
        defaultPrinter_->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& test) override {
        defaultPrinter_->OnEnvironmentsSetUpStart(test);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& test) override {
        defaultPrinter_->OnEnvironmentsSetUpEnd(test);
    }
    void OnTestSuiteStart(const testing::TestSuite& suite) override {
        defaultPrinter_->OnTestSuiteStart(suite);
    }
    void OnTestStart(const testing::TestInfo& info) override { defaultPrinter_->OnTestStart(info); }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.type() == testing::TestPartResult::kSuccess) return;
        const char* file = result.file_name() != nullptr ? result.file_name() : "unknown file";
        std::printf("%s:%d: %s\n%s\n", file, result.line_number(),
                    result.skipped() ? "Skipped" : "Failure", result.message());
        std::fflush(stdout);
    }
    void OnTestEnd(const testing::TestInfo& info) override { defaultPrinter_->OnTestEnd(info); }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override {
        defaultPrinter_->OnTestSuiteEnd(suite);
    }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    // The default printer still prints a suite's heading and total from these.
    void OnTestCaseStart(const testing::TestCase& suite) override {
        defaultPrinter_->OnTestCaseStart(suite);
    }
    void OnTestCaseEnd(const testing::TestCase& suite) override {
        defaultPrinter_->OnTestCaseEnd(suite);
    }
#endif
    void OnEnvironmentsTearDownStart(const testing::UnitTest& test) override {
        defaultPrinter_->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& test) override {
        defaultPrinter_->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestIterationEnd(const testing::UnitTest& test, int iteration) override {
        defaultPrinter_->OnTestIterationEnd(test, iteration);
    }
    void OnTestProgramEnd(const testing::UnitTest& test) override {
        defaultPrinter_->OnTestProgramEnd(test);
    }

  private:
    std::unique_ptr<testing::TestEventListener> defaultPrinter_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new PlainResultPrinter(listeners.Release(listeners.default_result_printer())));
    return RUN_ALL_TESTS();
}
