#pragma once

namespace quentrel {

// Which of two starts of the agent runs it, on one session bus (ApplicationInstance) and for one
// person's data (AgentDataLock) alike. An agent without a display cannot show what a start asks
// for, so it makes way for a start that has one; any other start asks the running agent to
// activate and ends.
//
// A running agent makes way only for a start that still waits for it: it answers that it would,
// and quits only when the start confirms, which a start does only while it waits for that answer.
// A start that gave up (the agent did not run for longer than the start waited) never confirms,
// and the agent goes on observing.
struct AgentHandOver {
    // Whether a start asks the running agent to hand over.
    static constexpr bool startAsks(bool startHasDisplay) { return startHasDisplay; }
    // Whether the running agent makes way for a start that asks.
    static constexpr bool makesWay(bool agentHasDisplay) { return !agentHasDisplay; }

    // How long a start waits for the running agent's answer to one request.
    static constexpr int answerMilliseconds = 5000;
    // How long a start that confirmed waits for the agent to make way: its whole quit, its stores
    // written and its inventory stopped.
    static constexpr int timeoutMilliseconds = 20000;
};

}  // namespace quentrel
