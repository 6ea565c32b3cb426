#pragma once
// `leveltool report`: the solver's figures and score of every level as a Markdown table
// (REPORT.md) and the curve as a chart (curve.png), both beside the sources; checks the curve's
// rules and returns non-zero when one is broken.
#include <string>

namespace LevelTool {

int WriteReport(const std::string& sourcesFolder);

}  // namespace LevelTool
