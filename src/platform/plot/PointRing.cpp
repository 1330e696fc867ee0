/*
 * Holds a channel's points in three parallel vectors that grow up to a fixed capacity and then act
 * as a ring, each new point overwriting the oldest and advancing head_. Alongside the points it
 * keeps a count of non-normal points and a flag that stays true only while X values never
 * decrease. A normal point with a non-finite Y is stored as a null point with Y 0. firstSpan and
 * secondSpan give the stored points oldest first as at most two contiguous runs: head_ to the end
 * of storage, then the wrapped part from its start.
 */
#include "platform/plot/PointRing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace scada {

PointRing::PointRing(int capacity) : capacity_(std::max(1, capacity)) {}

void PointRing::append(double x, double y, PointKind kind)
{
    if (kind == PointKind::Normal && !std::isfinite(y)) {
        kind = PointKind::Null;
        y = 0;
    }
    // The flag is only ever cleared here; clear, a bulk load into an empty ring, or nothing else
    // sets it again.
    if (count_ > 0 && x < this->x(count_ - 1))
        ascending_ = false;
    if (kind != PointKind::Normal)
        ++special_;
    if (int(xs_.size()) < capacity_) {
        // Still growing: the storage is in order and head_ stays 0.
        xs_.push_back(x);
        ys_.push_back(y);
        kinds_.push_back(uint8_t(kind));
        ++count_;
        return;
    }
    // Full: overwrite the oldest.
    if (PointKind(kinds_[head_]) != PointKind::Normal)
        --special_;
    xs_[head_] = x;
    ys_[head_] = y;
    kinds_[head_] = uint8_t(kind);
    head_ = (head_ + 1) % capacity_;
}

void PointRing::clear()
{
    xs_.clear();
    ys_.clear();
    kinds_.clear();
    head_ = 0;
    count_ = 0;
    ascending_ = true;
    special_ = 0;
}

void PointRing::reserveMore(int more)
{
    if (more <= 0 || int(xs_.size()) >= capacity_)
        return;
    // Reserves no more than capacity, so a large request cannot allocate beyond what the ring will
    // ever hold.
    const size_t want = size_t(std::min<long long>(capacity_, (long long)xs_.size() + more));
    xs_.reserve(want);
    ys_.reserve(want);
    kinds_.reserve(want);
}

void PointRing::appendAll(std::vector<double> &&xs, std::vector<double> &&ys, std::vector<uint8_t> &&kinds)
{
    const size_t n = std::min({xs.size(), ys.size(), kinds.size()});
    // A ring that already holds points takes the new ones one at a time, so wrap-around, ordering
    // and counts stay correct.
    if (count_ > 0) {
        for (size_t i = 0; i < n; ++i)
            append(xs[i], ys[i], PointKind(kinds[i]));
        return;
    }
    xs.resize(n);
    ys.resize(n);
    kinds.resize(n);
    ascending_ = std::is_sorted(xs.begin(), xs.end());
    // Only the newest points that fit are kept.
    const size_t drop = n > size_t(capacity_) ? n - size_t(capacity_) : 0;
    xs.erase(xs.begin(), xs.begin() + std::ptrdiff_t(drop));
    ys.erase(ys.begin(), ys.begin() + std::ptrdiff_t(drop));
    kinds.erase(kinds.begin(), kinds.begin() + std::ptrdiff_t(drop));
    special_ = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        if (PointKind(kinds[i]) == PointKind::Normal && !std::isfinite(ys[i])) {
            kinds[i] = uint8_t(PointKind::Null);
            ys[i] = 0;
        }
        if (PointKind(kinds[i]) != PointKind::Normal)
            ++special_;
    }
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    kinds_ = std::move(kinds);
    head_ = 0;
    count_ = int(xs_.size());
}

void PointRing::setCapacity(int capacity)
{
    capacity = std::max(1, capacity);
    if (capacity == capacity_)
        return;
    // Example: 10 points and new capacity 4 keep the newest four, logical indices 6 to 9, now
    // stored in order with head_ at 0.
    const int keep = std::min(count_, capacity);
    std::vector<double> xs(static_cast<size_t>(keep)), ys(static_cast<size_t>(keep));
    std::vector<uint8_t> kinds(static_cast<size_t>(keep));
    for (int i = 0; i < keep; ++i) {
        const int from = count_ - keep + i;
        xs[size_t(i)] = x(from);
        ys[size_t(i)] = y(from);
        kinds[size_t(i)] = uint8_t(kind(from));
    }
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    kinds_ = std::move(kinds);
    head_ = 0;
    count_ = keep;
    capacity_ = capacity;
    special_ = int(std::count_if(kinds_.begin(), kinds_.end(), [](uint8_t k) { return k != 0; }));
}

PointRing::Span PointRing::firstSpan() const
{
    // Example: capacity 5, full, head_ 2: this run is storage 2..4 (three points) and the second
    // run is storage 0..1.
    const int n = std::min(count_, int(xs_.size()) - head_);
    if (n <= 0)
        return {};
    return {xs_.data() + head_, ys_.data() + head_, kinds_.data() + head_, n};
}

PointRing::Span PointRing::secondSpan() const
{
    // While still growing head_ is 0 and storage size equals count_, so this is empty.
    const int n = count_ - (int(xs_.size()) - head_);
    if (n <= 0)
        return {};
    return {xs_.data(), ys_.data(), kinds_.data(), n};
}

} // namespace scada
