export { parseMarkdown, type ListItem, type MarkdownBlock } from "./blocks";
export { hasChartFence, isSqlBlock, splitFencedBlocks, type AnswerSegment } from "./fences";
export { parseInline, type InlineNode } from "./inline";
export { MarkdownText } from "./MarkdownText";
export { MarkdownView, type ChartContext, type MarkdownViewProps } from "./MarkdownView";
