#pragma once
// The puzzle's fixed constants: physics layers and masks, the hit-sound threshold, settings keys
// and template paths. Only the three Config* getters have behaviour: they read the settings store
// on every call.
#include <cstdint>

namespace Torvik {

struct Config {
    static inline bool shouldShowFull = true;

    // Stored integers clamped to 0..1.
    static int ConfigBannerPosition();     // "cf_banner_position", default 0 (AD_BANNER_POS::TOP)
    static int ConfigShowQuestProgress();  // "cf_show_quest_progress", default 1
    static int ConfigShowScreenOrder();    // "cf_show_screen_order", default 0

    struct Screw {
        // A plate collision sounds only when its impact is greater than this.
        static constexpr float forceImpactMinForAudio = 2.0f;
        static constexpr int HoleLayerMask = 64;  // layer 6, the board holes
        // Union of the layers named "ScrewLayer1".."ScrewLayer8", looked up in the project's
        // layer table on the first call (after the project settings are loaded); a name without
        // a layer adds nothing.
        static int ScrewLayerMask();
        static constexpr int PlateLayer1 = 7;
        static constexpr int PlateLayer2 = 8;
        static constexpr int PlateLayer3 = 9;
        static constexpr int PlateLayer4 = 10;
        static constexpr int PlateLayer5 = 11;
        static constexpr int PlateLayer6 = 12;
        static constexpr int PlateLayer7 = 13;
        static constexpr int PlateLayer8 = 14;
        static constexpr int InputPlayer = 15;
        static constexpr bool EnableAdsUnlockHoleBtn = false;
    };

    struct Screen {
        static constexpr const char* ScreenMainMenu = "Screen/ScreenMainMenu";
    };

    struct Popup {
        static constexpr const char* PopupMessage = "Popup/PopupMessage";
        static constexpr const char* PopupSetting = "Popup/PopupSetting";
        static constexpr const char* PopupWinMiniGame = "Popup/PopupWinMiniGame";
        static constexpr const char* PopupShopTheme = "Popup/ShopTheme";
        static constexpr const char* PopupBuyItem = "Popup/PopupBuyItem";
        static constexpr const char* PopupUnlockTheme = "Popup/PopupUnlockTheme";
        static constexpr const char* PopupRemoveAds = "Popup/PopupRemoveAds";
        static constexpr const char* PopupTimeOver = "Popup/PopupTimeOver";
        static constexpr const char* PopupListLevel = "Popup/PopupListLevel";
        static constexpr const char* PopupQuestProgress = "Popup/PopupQuestProgress";
        static constexpr const char* PopupInternet = "Popup/PopupInternet";
        static constexpr const char* PopupChooseOption = "Popup/PopupChooseOption";
        static constexpr const char* PopupNewMode = "Popup/PopupNewMode";
        static constexpr const char* PopupLoseMiniGame = "Popup/PopupLoseMiniGame";
        static constexpr const char* PopupShowCutScene = "Popup/PopupShowCutScene";
    };

    // Keys of the settings store.
    struct KeyRemoteConfig {
        static constexpr const char* configLevelRescue = "cf_level_rescue";
        static constexpr const char* configLevel = "cf_level";
        static constexpr const char* configListLevel = "cf_list_level";
        static constexpr const char* gameConfigs = "game_configs";
    };

    struct KeySkin_MainGirl {
        static constexpr const char* dirty = "Dirty_girl";
        static constexpr const char* normal = "Normal_girl";
        static constexpr const char* outline = "Outline_dress";
        static constexpr const char* vip = "Vip_girl";
    };

    struct KeySkin_MeoMeo {
        static constexpr const char* dirty = "Dirty";
        static constexpr const char* normal = "Khan";
        static constexpr const char* vip = "Vip";
    };
};

}  // namespace Torvik
