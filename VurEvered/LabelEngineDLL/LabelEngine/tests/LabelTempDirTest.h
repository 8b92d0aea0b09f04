#pragma once

// Base of the engine tests that spill records or write result files: each
// test gets a temporary directory of its own for the engine's files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "MemList.h"

class LabelTempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/labeng-testXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        MEM_setTempDirectory(m_dir.c_str());
    }
    void TearDown() override {
        MEM_setTempDirectory(nullptr);
        ::rmdir(m_dir.c_str());
    }
    std::string m_dir;
};
