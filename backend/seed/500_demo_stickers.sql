-- Demo stickers for the local default: two categories whose pictures the local GIF stand-in
-- serves on its default port (safe to run again).

insert into public.sticker_categories (id, name) values
    ('5c000000-0000-4000-8000-000000000001', 'قلوب'),
    ('5c000000-0000-4000-8000-000000000002', 'وجوه ونجوم')
on conflict (id) do nothing;

insert into public.stickers (id, category_id, name, file_url, type)
select s.id::uuid, s.category::uuid, s.name,
       'http://127.0.0.1:54330/media/' || s.media || '/fixed_width.png', 'png'
from (values
    ('5d000000-0000-4000-8000-000000000001', '5c000000-0000-4000-8000-000000000001', 'قلب أحمر', 'heart-red'),
    ('5d000000-0000-4000-8000-000000000002', '5c000000-0000-4000-8000-000000000001', 'قلب وردي', 'heart-pink'),
    ('5d000000-0000-4000-8000-000000000003', '5c000000-0000-4000-8000-000000000001', 'قلب أزرق', 'heart-blue'),
    ('5d000000-0000-4000-8000-000000000004', '5c000000-0000-4000-8000-000000000001', 'قلب ذهبي', 'heart-gold'),
    ('5d000000-0000-4000-8000-000000000005', '5c000000-0000-4000-8000-000000000002', 'وجه سعيد', 'smile-yellow'),
    ('5d000000-0000-4000-8000-000000000006', '5c000000-0000-4000-8000-000000000002', 'نجمة ذهبية', 'star-gold'),
    ('5d000000-0000-4000-8000-000000000007', '5c000000-0000-4000-8000-000000000002', 'شمس', 'sun')
) as s (id, category, name, media)
on conflict (id) do nothing;
