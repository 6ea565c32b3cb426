#include "core/GameModules.h"

#include "platform/engine/ComponentRegistry.h"
#include "ui/CannotSaveNotice.h"
#include "ui/CoinFlight.h"
#include "ui/ContentIpadCheck.h"
#include "ui/ExtraHoleButton.h"
#include "ui/HintButton.h"
#include "ui/IpadCheck.h"
#include "ui/ItemButton.h"
#include "ui/LevelChoicePanel.h"
#include "ui/LevelChoiceitem.h"
#include "ui/LoadingPanel.h"
#include "ui/MainPanel.h"
#include "ui/PopIn.h"
#include "ui/SafeAreaCheck.h"
#include "ui/SettingsButton.h"
#include "ui/SettingsPanel.h"
#include "ui/StuckOffer.h"
#include "ui/TK_GameplayMenu.h"
#include "ui/TK_VictoryPopup.h"
#include "ui/UIHmoePanel.h"
#include "ui/UIPopRootPanel.h"
#include "ui/UndoButton.h"

namespace Torvik {

void RegisterUIComponents() {
    Engine::ComponentRegistry::Register<
        CannotSaveNotice, ContentIpadCheck, IpadCheck, ItemButton, LevelChoicePanel,
        LevelChoiceitem, LoadingPanel, MainPanel, SafeAreaCheck, SettingsButton, SettingsPanel,
        TK_GameplayMenu, TK_VictoryPopup, Vexa::UIHmoePanel, Vexa::UIPopRootPanel, CoinFlight,
        PopIn, UndoButton, HintButton, ExtraHoleButton, StuckOffer>();
}

}  // namespace Torvik
