#pragma once

namespace Torvik {

class GameDateMgr {
public:
    class MyText {
    public:
        // Made on first use.
        static MyText& Instance() {
            static MyText instance;
            return instance;
        }

    private:
        MyText() = default;
    };
};

}  // namespace Torvik
