/*
 * Turns a data source's counts into laid-out cells. loadData reads the counts and computeLayout
 * turns them into one frame per item, in content coordinates and kept per section. tile then keeps
 * a cell on screen for each frame that meets the bounds, asking the data source for new cells and
 * returning cells that leave to reuse pools keyed by identifier. Selection is kept as a list of
 * index paths apart from any cell, and is applied to a cell each time one is shown. Nothing is
 * laid out or tiled until loaded_ is set, which happens on the first layoutSubviews, reloadData or
 * scrollToItemAtIndexPath.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/ui/Touch.h"

namespace velkora::ui {

using foundation::Log;

// The content view fills the cell and resizes with it, so views added to it follow the cell's
// size.
CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
    contentView_ = View::create(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(ViewPtr v) {
    // The old background leaves the cell before it is replaced; passing null just removes it.
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        backgroundView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Index 0 puts the background behind the content view and behind a selected background
        // inserted later.
        insertSubview(backgroundView_, 0);
    }
}

void CollectionViewCell::setSelected(bool s) {
    selected_ = s;
    if (!selectedBackgroundView_) return;
    // The superview check keeps an already selected cell from being re-inserted. Inserting below
    // the content view puts it above a background view at index 0.
    if (s && selectedBackgroundView_->superview() != this) {
        selectedBackgroundView_->setFrame(bounds());
        insertSubviewBelow(selectedBackgroundView_, contentView_.get());
    } else if (!s) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout) : ScrollView(frame), layout_(layout) {}

void CollectionView::setLayout(CollectionViewFlowLayout layout) {
    layout_ = layout;
    // Before the first load there are no counts to lay out, so the layout waits for loadData.
    if (loaded_) {
        computeLayout();
        tile();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> d) {
    dataSource_ = std::move(d);
    // Marking the view unloaded makes the next layoutSubviews read the counts again from the new
    // source.
    loaded_ = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    delegate_ = d;
    // The same object also gets the scroll callbacks; if the delegate has already expired, the
    // scroll view gets an empty pointer.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    setNeedsLayout();
}

void CollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
    // A second registration under the same identifier replaces the first factory.
    factories_[identifier] = std::move(factory);
}

CollectionViewCellPtr CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier, const IndexPath& ip) {
    // operator[] creates an empty pool for an identifier seen for the first time.
    auto& pool = reusable_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        // Pools are last-in first-out, and each reused cell is reset before it is handed back.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end() || !factory->second) {
        Log::line("Velkora (E) - No cell is registered for the identifier %@ (asked for %@)", identifier, ip.description());
        return nullptr;
    }
    auto cell = factory->second();
    // Stamping the identifier lets enqueue pool the cell later; a cell without an identifier is
    // simply dropped when it leaves.
    if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(identifier);
    return cell;
}

size_t CollectionView::reusableCellCount(const std::string& identifier) const {
    auto it = reusable_.find(identifier);
    return it == reusable_.end() ? 0 : it->second.size();
}

void CollectionView::reloadData() {
    // Holding a shared pointer keeps the view alive while delegate and data source callbacks run,
    // even if they release it.
    auto self = sharedView();
    // The visible cells are moved out first, so callbacks fired by enqueue see no visible cells;
    // clear() leaves the moved-from map in a known empty state.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) enqueue(ip, cell);
    // Selection is dropped because old index paths may no longer name the same items.
    selected_.clear();
    loadData();
    tile();
}

void CollectionView::loadData() {
    loaded_ = true;
    counts_.clear();
    if (auto source = dataSource()) {
        // Negative section and item counts from the source are clamped to zero.
        int sections = std::max(0, source->numberOfSectionsInCollectionView(*this));
        for (int s = 0; s < sections; ++s) counts_.push_back(std::max(0, source->numberOfItemsInSection(*this, s)));
    }
    computeLayout();
}

// The flow layout, written for rows; a horizontal layout runs the same steps with the axes swapped.
void CollectionView::computeLayout() {
    bool vertical = layout_.scrollDirection == CollectionViewScrollDirection::Vertical;
    auto along = [&](Size s) { return vertical ? s.width : s.height; };   // along a line
    auto across = [&](Size s) { return vertical ? s.height : s.width; };  // line thickness
    const EdgeInsets& in = layout_.sectionInset;
    double lineStartInset = vertical ? in.left : in.top;
    double lineEndInset = vertical ? in.right : in.bottom;
    double sectionStartInset = vertical ? in.top : in.left;
    double sectionEndInset = vertical ? in.bottom : in.right;
    // The length a line can fill. For example, a width of 320 with left and right insets of 10
    // leaves 300.
    double available = along(bounds().size) - lineStartInset - lineEndInset;
    auto delegate = collectionDelegate();

    // Frames are rebuilt from scratch, one vector per section.
    frames_.assign(counts_.size(), {});
    double position = 0;  // across lines, from the content's start
    for (size_t s = 0; s < counts_.size(); ++s) {
        // Only the header's thickness across lines counts, followed by the section's start inset.
        position += across(layout_.headerReferenceSize) + sectionStartInset;
        std::vector<Size> sizes;
        for (int i = 0; i < counts_[s]; ++i) {
            // With no delegate, or when the delegate returns a negative width, the item takes the
            // layout's itemSize.
            Size size = delegate ? delegate->sizeForItemAtIndexPath(*this, {int(s), i}) : Size{-1, -1};
            sizes.push_back(size.width < 0 ? layout_.itemSize : size);
        }
        std::vector<Rect>& frames = frames_[s];
        frames.resize(sizes.size());
        size_t i = 0;
        bool firstLine = true;
        std::optional<double> fullLineSpacing;
        while (i < sizes.size()) {
            if (!firstLine) position += layout_.minimumLineSpacing;
            firstLine = false;
            // Fill a line.
            size_t start = i;
            // A line always takes its first item, even one longer than available, so every pass
            // consumes at least one item and the loop ends.
            double used = along(sizes[i]);
            double thickness = across(sizes[i]);
            ++i;
            // Items are added greedily. With 300 available, items 50 long and spacing 10, five
            // items use 290; a sixth would need 350, so it starts the next line.
            while (i < sizes.size() && used + layout_.minimumInteritemSpacing + along(sizes[i]) <= available) {
                used += layout_.minimumInteritemSpacing + along(sizes[i]);
                thickness = std::max(thickness, across(sizes[i]));
                ++i;
            }
            size_t n = i - start;
            bool last = i == sizes.size();
            double spacing = layout_.minimumInteritemSpacing;
            double offset = lineStartInset;
            // fullLineSpacing is declared per section, so only full lines of this section count
            // here.
            if (n == 1 && last && fullLineSpacing) {
                // A lone item after full lines stands in their first column, not in the middle of the grid.
                offset = lineStartInset;
            } else if (n == 1) {
                // A single item is centred on its line: with 300 available and an item 50 long, it
                // starts 125 past the start inset.
                offset = lineStartInset + (available - along(sizes[start])) / 2;
            } else if (!last) {
                // On a full line the leftover space is shared among the gaps. Five items of 50 in
                // 300 give itemsLength 250 and spacing (300-250)/4 = 12.5, so items start at 10,
                // 72.5, 135, and so on.
                double itemsLength = used - layout_.minimumInteritemSpacing * double(n - 1);
                spacing = (available - itemsLength) / double(n - 1);
                // The spacing is remembered so that a later last line lines up with it. A last
                // line of several items with no full line above keeps the minimum spacing.
                fullLineSpacing = spacing;
            } else if (fullLineSpacing) {
                // The last line lines up with the full ones above it.
                spacing = *fullLineSpacing;
            }
            for (size_t k = start; k < i; ++k) {
                double a = along(sizes[k]), c = across(sizes[k]);
                // An item thinner than its line is centred across the line.
                double crossOffset = position + (thickness - c) / 2;
                frames[k] = vertical ? Rect(offset, crossOffset, a, c) : Rect(crossOffset, offset, c, a);
                offset += a + spacing;
            }
            // A line is as thick as its thickest item.
            position += thickness;
        }
        position += sectionEndInset + across(layout_.footerReferenceSize);
    }
    // The content spans the bounds on the other axis. With no items, only headers, footers and
    // insets add length.
    setContentSize(vertical ? Size{bounds().width(), position} : Size{position, bounds().height()});
}

int CollectionView::numberOfItemsInSection(int section) const {
    // A section outside the data reports zero items.
    if (section < 0 || section >= int(counts_.size())) return 0;
    return counts_[size_t(section)];
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) const {
    // An empty rect means there is no such item, and callers test for this with isEmpty. An item
    // given a zero size also reads as empty.
    if (ip.section < 0 || ip.section >= int(frames_.size())) return {};
    auto& frames = frames_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int(frames.size())) return {};
    return frames[size_t(ip.row)];
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) const {
    // A linear scan; the first frame, in section and item order, that contains the point wins.
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].contains(p)) return IndexPath{int(s), int(i)};
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    // Only visible cells are searched, so a cell not on screen gives no path.
    for (auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

CollectionViewCellPtr CollectionView::cellForItemAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<CollectionViewCellPtr> CollectionView::visibleCells() const {
    std::vector<CollectionViewCellPtr> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

void CollectionView::enqueue(const IndexPath& ip, const CollectionViewCellPtr& cell) {
    // Leaving clears the cell's selected look, but selected_ keeps the path, and tile restores the
    // look when the item returns.
    cell->removeFromSuperview();
    cell->setSelected(false);
    if (auto d = collectionDelegate()) d->didEndDisplayingCell(*this, *cell, ip);
    if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The first layout pass is what loads the data.
    if (!loaded_) loadData();
    tile();
}

void CollectionView::contentOffsetDidChange() {
    if (loaded_) tile();
}

void CollectionView::boundsSizeDidChange(Size oldSize) {
    // Frames are recomputed only when the size really changed; scrolling alone only retiles.
    if (loaded_ && oldSize != bounds().size) computeLayout();
}

void CollectionView::tile() {
    // tiling_ stops re-entry from addSubview or from delegate callbacks that change the offset or
    // lay out the view again.
    if (tiling_ || !loaded_) return;
    tiling_ = true;
    auto self = sharedView();
    Rect visibleRect = bounds();
    // A std::set keeps the wanted paths in index order, so new cells are requested section by
    // section, item by item.
    std::set<IndexPath> wanted;
    for (size_t s = 0; s < frames_.size(); ++s)
        for (size_t i = 0; i < frames_[s].size(); ++i)
            if (frames_[s][i].intersects(visibleRect)) wanted.insert({int(s), int(i)});
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // The pair is copied because erase invalidates the iterator; the entry leaves visible_
        // before enqueue's callback runs.
        auto [ip, cell] = *it;
        it = visible_.erase(it);
        enqueue(ip, cell);
    }
    auto source = dataSource();
    auto delegate = collectionDelegate();
    for (const IndexPath& ip : wanted) {
        auto it = visible_.find(ip);
        if (it != visible_.end()) {
            // Cells already on screen get their frame again, which moves them after computeLayout
            // changed the frames.
            it->second->setFrame(frameForItemAtIndexPath(ip));
            continue;
        }
        // With no data source no new cell can be made, and the loop stops at the first missing
        // one.
        if (!source) break;
        auto cell = source->cellForItemAtIndexPath(*this, ip);
        if (!cell) {
            Log::line("Velkora (E) - The collection's data source gave no cell for %@", ip.description());
            continue;
        }
        cell->setFrame(frameForItemAtIndexPath(ip));
        // The cell's selected look comes from selected_, so selection survives a cell's reuse.
        cell->setSelected(std::find(selected_.begin(), selected_.end(), ip) != selected_.end());
        visible_[ip] = cell;
        addSubview(cell);
        if (delegate) delegate->willDisplayCell(*this, *cell, ip);
    }
    tiling_ = false;
}

void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& ip, bool animated, CollectionViewScrollPosition position) {
    // Single selection, or a null path, clears every selected item first; a null path therefore
    // deselects all items.
    if (!allowsMultipleSelection_ || !ip) {
        for (auto& old : selected_)
            if (auto cell = cellForItemAtIndexPath(old)) cell->setSelected(false);
        selected_.clear();
    }
    // A path outside the data leaves the selection as it was after clearing.
    if (!ip || frameForItemAtIndexPath(*ip).isEmpty()) return;
    if (std::find(selected_.begin(), selected_.end(), *ip) == selected_.end()) selected_.push_back(*ip);
    if (auto cell = cellForItemAtIndexPath(*ip)) cell->setSelected(true);
    // No delegate callbacks are sent here; only tapItemAtIndexPath sends them.
    if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(*ip, position, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool /*animated*/) {
    auto it = std::find(selected_.begin(), selected_.end(), ip);
    if (it == selected_.end()) return;
    selected_.erase(it);
    if (auto cell = cellForItemAtIndexPath(ip)) cell->setSelected(false);
}

bool CollectionView::tapItemAtIndexPath(const IndexPath& ip) {
    // The result is true only when the tapped item ends up selected.
    if (!allowsSelection_ || frameForItemAtIndexPath(ip).isEmpty()) return false;
    auto self = sharedView();
    auto delegate = collectionDelegate();
    // With multiple selection on, tapping an item that is already selected deselects it without
    // asking shouldSelect.
    if (allowsMultipleSelection_ && std::find(selected_.begin(), selected_.end(), ip) != selected_.end()) {
        deselectItemAtIndexPath(ip, false);
        if (delegate) delegate->didDeselectItemAtIndexPath(*this, ip);
        return false;
    }
    // The delegate can veto the tap before any selection changes.
    if (delegate && !delegate->shouldSelectItemAtIndexPath(*this, ip)) return false;
    if (!allowsMultipleSelection_) {
        // The list is copied because deselecting erases from selected_ while the loop runs.
        for (auto old : std::vector<IndexPath>(selected_)) {
            if (old == ip) continue;
            deselectItemAtIndexPath(old, false);
            if (delegate) delegate->didDeselectItemAtIndexPath(*this, old);
        }
    }
    if (std::find(selected_.begin(), selected_.end(), ip) == selected_.end()) selected_.push_back(ip);
    if (auto cell = cellForItemAtIndexPath(ip)) cell->setSelected(true);
    if (delegate) delegate->didSelectItemAtIndexPath(*this, ip);
    return true;
}

void CollectionView::unhighlightTouchedItem() {
    if (!touchedItem_) return;
    if (auto cell = cellForItemAtIndexPath(*touchedItem_)) cell->setHighlighted(false);
    touchedItem_.reset();
}

void CollectionView::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    unhighlightTouchedItem();
    // Only the first touch counts, and a touch that stopped a scroll highlights nothing.
    if (touches.empty() || !allowsSelection_ || touchStoppedScrolling()) return;
    auto ip = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!ip) return;
    touchedItem_ = ip;
    // The point is taken in window coordinates, so scrolling during the touch doesn't count as
    // movement.
    touchedAt_ = touches.front()->locationInView(nullptr);
    if (auto cell = cellForItemAtIndexPath(*ip)) cell->setHighlighted(true);
}

void CollectionView::touchesMoved(const std::vector<Touch*>& touches, Event*) {
    // Movement can only end a tap; a finger that comes back does not highlight the item again.
    if (!touchedItem_ || touches.empty()) return;
    Point p = touches.front()->locationInView(nullptr);
    // Farther than a tap's allowance: no tap.
    if (std::hypot(p.x - touchedAt_.x, p.y - touchedAt_.y) > 10) unhighlightTouchedItem();
}

void CollectionView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    // The final position goes through the same distance check, so lifting far from where the
    // finger came down taps nothing.
    touchesMoved(touches, event);
    if (!touchedItem_) return;
    auto keep = sharedView();
    IndexPath ip = *touchedItem_;
    // The highlight goes away before the tap, so the delegate sees an unhighlighted cell.
    unhighlightTouchedItem();
    tapItemAtIndexPath(ip);
}

void CollectionView::touchesCancelled(const std::vector<Touch*>&, Event*) { unhighlightTouchedItem(); }

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, CollectionViewScrollPosition position, bool animated) {
    // A scroll may be asked for before the first layout, so the frames are made here if needed.
    if (!loaded_) loadData();
    Rect f = frameForItemAtIndexPath(ip);
    if (f.isEmpty()) {
        Log::line("Velkora (E) - Can't scroll to item %@: the collection has no such item", ip.description());
        return;
    }
    Rect b = bounds();
    Point offset = contentOffset();
    switch (position) {
    // Vertical positions change only y and horizontal ones only x. For example, Bottom with f.maxY
    // 400 and a bounds height of 300 gives y = 100.
    case CollectionViewScrollPosition::Top: offset.y = f.minY(); break;
    case CollectionViewScrollPosition::CenteredVertically: offset.y = f.midY() - b.height() / 2; break;
    case CollectionViewScrollPosition::Bottom: offset.y = f.maxY() - b.height(); break;
    case CollectionViewScrollPosition::Left: offset.x = f.minX(); break;
    case CollectionViewScrollPosition::CenteredHorizontally: offset.x = f.midX() - b.width() / 2; break;
    case CollectionViewScrollPosition::Right: offset.x = f.maxX() - b.width(); break;
    case CollectionViewScrollPosition::None: scrollRectToVisible(f, animated); return;
    }
    // The chosen offset goes through clampedOffset before it is applied.
    setContentOffset(clampedOffset(offset), animated);
}

}  // namespace velkora::ui
