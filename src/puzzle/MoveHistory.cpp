/*
 * Keeps a stack of board snapshots, newest last, for the level the manager has loaded. Recording,
 * undoing and the queries first compare that level with the remembered one, so no load event is
 * needed to reset the history.
 */
#include "puzzle/MoveHistory.h"

#include "core/TypeManager.h"
#include "platform/log/Log.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {
namespace {

ScrewBoard* LoadedBoard() {
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    TK_LevelController* controller = manager ? manager->levelController.Get() : nullptr;
    Engine::SceneObject* level = controller ? controller->CurrentLevel() : nullptr;
    return level ? level->GetComponent<ScrewBoard>() : nullptr;
}

}  // namespace

// Const because queries call it too, hence the mutable fields. A changed board, including none at
// all, drops the snapshots and refills the uses, so uses added earlier do not carry over.
void MoveHistory::ForgetOtherLevels() const {
    ScrewBoard* board = LoadedBoard();
    if (board != level.Get()) {
        snapshots.clear();
        level = board;
        uses = freeUndos;
    }
}

void MoveHistory::Record(ScrewBoard& board) {
    ForgetOtherLevels();
    if (&board != level.Get()) {
        return;  // a board the manager did not load (a stand-in): nothing to take back to
    }
    // At 32 snapshots the oldest goes, so the latest moves can still be undone.
    if (static_cast<int>(snapshots.size()) >= maxDepth) {
        snapshots.erase(snapshots.begin());
    }
    snapshots.push_back(BoardSnapshot::Capture(board));
}

bool MoveHistory::CanUndo() const {
    ForgetOtherLevels();
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    return !snapshots.empty() && uses > 0 && manager &&
           manager->gameState == TypeManager::GameState::Playing;
}

int MoveHistory::UsesLeft() const {
    ForgetOtherLevels();
    return uses;
}

bool MoveHistory::Undo() {
    if (!CanUndo()) {
        return false;
    }
    snapshots.back().Restore();
    // Dropped only after Restore, which works on this very element.
    snapshots.pop_back();
    --uses;
    Engine::Log::Info("Undo: {0} left", uses);
    return true;
}

}  // namespace Torvik
