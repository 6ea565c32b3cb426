#pragma once
// The shipped set: the recipe and target score of each level number, and the curation that turns
// seeds into proven level sources and templates.
#include <string>

#include "LevelGenerator.h"
#include "LevelModel.h"
#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"

namespace LevelTool {

std::string SourcesFolder();
Recipe RecipeFor(int number);
// The score the curve asks of a level: rising block by block, SPECIAL levels above their block.
double TargetScore(int number);
bool IsSpecial(int number);
// Writes the solver's line into the level's source file as "line".
void CommitLine(const std::string& sourceFile, const LevelDef& level,
                const LevelSolver::Result& solution);
// Generates levels `from`..`to`: per level the seed whose score best meets the target and whose
// line wins in every replay; writes its source and template. `score` (when not 0) stands in for
// the curve's target. With `keep`, a level whose source still solves and wins every replay stays
// (its line and template written again). Returns 0 when all were made.
int Curate(int from, int to, double score = 0, bool keep = false);
// Solves the level again, commits its line, builds its template and replays it: true when won.
bool Reprove(const std::string& sourceFile, LevelReplay& replay);

}  // namespace LevelTool
