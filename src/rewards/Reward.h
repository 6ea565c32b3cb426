#pragma once
// A holder of one reward payload.
namespace Torvik {

template <class T>
struct Reward {
    T data{};
};

}  // namespace Torvik
