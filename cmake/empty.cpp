// Placeholder so that a subsystem without sources still forms a library.
namespace vkr_empty_unit {}
