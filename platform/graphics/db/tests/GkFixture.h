/*
 * Gives each test an empty database and an error list that tests read to check how many calls were
 * refused.
 */
#pragma once
// A fresh graphics database per test, with kit errors collected instead of printed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/HC.h"

class GkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gk::Database::Reset();
    Errors().clear();
    HC_Define_Error_Handler(&Capture);
  }
  // A failed ASSERT leaves a test early with segments still open, so they are closed here.
  void TearDown() override {
    while (!gk::Database::Get().Thread().openStack.empty()) HC_Close_Segment();
  }

  // The list is one static shared by all tests, hence the clearing in SetUp.
  static std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
  }
  static void Capture(int, int, int, int msgc, const char* const* msgv, int stackc, const char* const* stackv) {
    std::string e = stackc > 0 ? std::string(stackv[0]) + ": " : std::string();
    if (msgc > 0) e += msgv[0];
    Errors().push_back(e);
  }
  static std::string KeyType(HC_KEY key) {
    char type[64] = "";
    HC_Show_Key_Type(key, type);
    return type;
  }
  static std::string PathOf(HC_KEY key) {
    char path[512] = "";
    HC_Show_Segment(key, path);
    return path;
  }
};
