#pragma once
// Overloaded{lambdas…}: one callable made of several lambdas, for std::visit over a variant.

namespace velumo::kit {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace velumo::kit
