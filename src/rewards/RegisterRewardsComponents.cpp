/*
 * Makes the reward screens' component types known to the engine's component registry in a single
 * call. The types are passed as template arguments, so each one's header has to be included here;
 * a new component of this group needs both its include and its entry in the list.
 */
#include "core/GameModules.h"

#include "platform/engine/ComponentRegistry.h"
#include "rewards/CashOutResult.h"
#include "rewards/HongBaoJuanPanel.h"
#include "rewards/HongBaoPanel.h"
#include "rewards/InvitePanel.h"
#include "rewards/ItemCashType.h"
#include "rewards/ItemHongbao.h"
#include "rewards/ItemMission.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/JinEPanel.h"
#include "rewards/MissionPanel.h"
#include "rewards/RenwuPanel.h"
#include "rewards/TiXianBtn_.h"
#include "rewards/TiXianPanel.h"
#include "rewards/UITiXianPanel.h"
#include "rewards/YaoQingPanel.h"
#include "rewards/btn_Qian.h"
#include "rewards/btn_Qian_txt.h"

namespace Torvik {

void RegisterRewardsComponents() {
    Engine::ComponentRegistry::Register<
        CashOutResult, HongBaoJuanPanel, HongBaoPanel, InvitePanel, ItemCashType, ItemHongbao,
        ItemMission, ItemTiXianLevel, JinEPanel, MissionPanel, RenwuPanel, TiXianBtn_, TiXianPanel,
        UITiXianPanel, YaoQingPanel, btn_Qian, btn_Qian_txt>();
}

}  // namespace Torvik
