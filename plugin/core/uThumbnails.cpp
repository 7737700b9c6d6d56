/*
 * Ties each worker's thread to the lifetime of its object: the constructor starts it and the
 * destructor joins it.
 */
#include "uThumbnails.h"

#include "uViewerState.h"

// Placeholder until the thumbnail pipeline lands: workers end at once.
TThumbnailWorker::TThumbnailWorker(TViewerState& state) : FState(state)
{
    thread_.Start([this] { Execute(); }, 4194304);
}

TThumbnailWorker::~TThumbnailWorker()
{
    Terminate();
    WaitFor();
}

void TThumbnailWorker::Execute() {}

void StartThumbnailWorkers(TViewerState& state) { StopThumbnailWorkers(state); }

void StopThumbnailWorkers(TViewerState& state)
{
    // Every worker is told to end before the first is waited for, so they can wind down together.
    for (auto& w : state.ThumbnailThreads) w->Terminate();
    for (auto& w : state.ThumbnailThreads) w->WaitFor();
    while (!state.ThumbnailThreads.empty()) state.ThumbnailThreads.pop_back();
}
