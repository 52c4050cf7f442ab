// The edits of zu's four-model store: moving molecule 1 (rotate, translate, centre), its chain
// and residue numbers, and moving whole molecules between the four slots.
#pragma once

#include "zu/state/state.hpp"

namespace zu {

void atmtrn(State& state);
void atmcen(State& state);
void atmrot(State& state);
void atmchn(State& state, char chain);
void atmadd(State& state, int n);
void atmsto(State& state, int n);
void atmrtv(State& state, int n);
void atmcpy(State& state, int i, int j);
void atmswp(State& state, int i, int j);
void atmapd(State& state, int n);

}  // namespace zu
