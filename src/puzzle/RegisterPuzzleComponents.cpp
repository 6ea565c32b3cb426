/*
 * Makes the puzzle's components known to the engine's registry in one call. The headers above
 * supply the class types that the list names.
 */
#include "core/GameModules.h"

#include "platform/engine/ComponentRegistry.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardCamera.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/BoardShading.h"
#include "puzzle/BoltsController.h"
#include "puzzle/Bomb.h"
#include "puzzle/BombStorage.h"
#include "puzzle/ItemBomb.h"
#include "puzzle/ItemKey.h"
#include "puzzle/ItemManager.h"
#include "puzzle/ItemScrewdrivers.h"
#include "puzzle/LayerMarks.h"
#include "puzzle/LevelController.h"
#include "puzzle/LiveSolver.h"
#include "puzzle/MoveFeedback.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/PieceGhost.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateMask.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/SawController.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void RegisterPuzzleComponents() {
    // A component class added to this folder needs both its include and a place in this list to be
    // registered here. PlateMask and PieceGhost declare no DescribeFields of their own and are
    // listed all the same, so a class without described fields can join as it is.
    Engine::ComponentRegistry::Register<
        AudioManager, BoardScrewHole, BoltsController, Bomb, BombStorage, ItemBomb, ItemKey,
        ItemManager, ItemScrewdrivers, LevelController, Plate, PlateMask, PlateScrewHole,
        SawController, Screw, ScrewBoard, ScrewPlayerInput, TK_LevelController, TorvikManager,
        BoardCamera, BoardShading, LayerMarks, MoveFeedback, MoveHistory, PieceGhost, LiveSolver>();
}

}  // namespace Torvik
