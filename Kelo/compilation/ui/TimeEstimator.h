// The write-status dialog's estimate of a phase's total time: a stopwatch that also keeps the
// fraction of the work done at its last sample and a smoothed rate (fraction per time unit), from
// which it projects when the phase ends. Times are in the stopwatch's units.
#pragma once

#include "base/StopWatch.h"

class CTimeEstimator : public CStopWatch {
public:
    // weight: how much of the old rate each new sample keeps (0.9 keeps 90 percent).
    CTimeEstimator(unsigned factor, float weight);

    // The stopwatch's SetTime; the last sample and the start go to t as well.
    int SetTime(unsigned t) override;
    // A sample of done out of total; nothing when total is 0.
    virtual void AddSample(int done, int total);
    // The last sample is now, at fraction 0, with the expected total t.
    virtual void Restart(unsigned t);
    // The rate that ends the work after t units (0: no rate).
    virtual void SetExpectedTotal(double t);
    // The projected total time of the phase; 0 without a rate.
    virtual double GetExpectedTotal() const;

    double GetRate() const { return m_fRate; }
    double GetLastFraction() const { return m_fLastFraction; }

private:
    int m_nLastSample = 0;
    int m_nStart = 0;
    float m_fLastFraction = 0.0f;
    float m_fRate = 0.0f;
    float m_fWeight;
};
